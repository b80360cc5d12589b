// text_layout.h for callers: the writer lives in the text layout module, which is opened on first
// use (platform_module.h), so that Pango and Cairo are loaded only by work that lays out text.

#include "core/platform/platform_module.h"
#include "core/platform/text_layout_module.h"

namespace sorvane {

namespace {

const detail::TextLayoutModule& module()
{
    return *static_cast<const detail::TextLayoutModule*>(platformModuleEntries(PlatformModule::textLayout));
}

} // namespace

struct TextLayout::State {
    explicit State(detail::ModuleTextLayout* made) : layout(made) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { module().destroy(layout); }
    detail::ModuleTextLayout* layout;
};

TextLayout::TextLayout(std::unique_ptr<State> state) : state_(std::move(state)) {}
TextLayout::~TextLayout() = default;

std::unique_ptr<TextLayout> TextLayout::create(const std::filesystem::path& path, double pageWidth, double pageHeight,
                                               std::string_view text, double fontSize)
{
    detail::ModuleTextLayout* layout = module().create(path, pageWidth, pageHeight, text, fontSize);
    if (layout == nullptr)
        return nullptr;
    return std::unique_ptr<TextLayout>(new TextLayout(std::make_unique<State>(layout)));
}

std::size_t TextLayout::textSize() const
{
    return module().textSize(*state_->layout);
}

void TextLayout::beginPage()
{
    module().beginPage(*state_->layout);
}

std::size_t TextLayout::drawFitting(std::size_t position, const LayoutFrame& frame)
{
    return module().drawFitting(*state_->layout, position, frame);
}

void TextLayout::endPage()
{
    module().endPage(*state_->layout);
}

void TextLayout::close()
{
    module().close(*state_->layout);
}

} // namespace sorvane
