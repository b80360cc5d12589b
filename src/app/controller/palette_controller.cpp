/*
 * Holds the palette's state and turns user actions and host events into changes of it, notifying
 * the view after each. Host calls go through safely, whose reply handlers run only while the
 * controller exists and whose exceptions become the shown message; events arrive through the
 * bridge listener installed in the constructor and removed in the destructor. Choosing an action
 * seeds its options from defaults and then from OptionMemory, and page edits are recorded in the
 * history before they change the order or rotations. notifyListeners also tells the host the
 * presentation, but only when stage, file presence or wheel size changed.
 */
#include "app/controller/palette_controller.h"

#include "app/bridge/mac_bridge.h"
#include "app/bridge/method_call_error.h"
#include "app/controller/failure_message.h"
#include "app/models/model_type_error.h"
#include "app/models/value_reading.h"
#include "app/registry/action_registry.h"
#include "channel/bridge_protocol.h"

#include <QPointer>

#include <algorithm>

namespace sorvane::app {

using channel::List;
using channel::Map;
using channel::Value;
namespace method = channel::bridge::method;
namespace event = channel::bridge::event;

namespace {

// A selection read in full before any of it is applied, so that a malformed entry leaves the
// previous selection untouched.
struct Selection {
    std::vector<FileCapability> formats;
    std::vector<FileCapability> tools;
    std::vector<SelectedFile> files;
    std::string message;
};

Selection readSelection(const Value& map)
{
    Selection selection;
    for (const auto& item : reading::listOrEmpty(map["formats"], "formats"))
        selection.formats.push_back(FileCapability::fromMap(item));
    for (const auto& item : reading::listOrEmpty(map["tools"], "tools"))
        selection.tools.push_back(FileCapability::fromMap(item));
    for (const auto& item : reading::listOrEmpty(map["files"], "files"))
        selection.files.push_back(SelectedFile::fromMap(item));
    // A missing or non-text message leaves the text empty, so applying the selection clears any
    // earlier message.
    if (map["message"].isText())
        selection.message = map["message"].asText();
    return selection;
}

} // namespace

PaletteController::PaletteController(MacBridge& bridge, QObject* parent) : QObject(parent), bridge_(bridge)
{
    // The QPointer lets the listener notice a destroyed controller and skip the event.
    QPointer<PaletteController> self(this);
    bridge_.listen([self](Map event) {
        if (self)
            self->onEvent(event);
    });
}

PaletteController::~PaletteController()
{
    // Replacing the handler keeps the bridge from calling into this object once it is gone.
    bridge_.listen({});
}

bool PaletteController::busy() const
{
    return std::any_of(jobs_.begin(), jobs_.end(), [](const ConversionJob& job) { return isBusy(job.status); });
}

std::vector<std::string> PaletteController::outputs() const
{
    std::vector<std::string> out;
    for (const auto& job : jobs_)
        for (const auto& output : job.outputs)
            if (!trashed_.contains(output))
                out.push_back(output);
    return out;
}

std::vector<ConversionAction> PaletteController::wheelActions() const
{
    std::vector<ConversionAction> entries = registry::wheelActions(files_, !tools_.empty());
    // Convert alone, with no format offered, would open an empty catalog: with nothing that fits
    // the selection the wheel has no entry and says so instead.
    if (entries.size() == 1 && formats_.empty())
        entries.clear();
    return entries;
}

std::vector<ConversionAction> PaletteController::actions() const
{
    return registry::searchActions(files_, query_);
}

std::vector<FileCapability> PaletteController::catalog() const
{
    // The query filters whichever list the catalog is showing, formats or tools.
    return registry::filterCatalog(showingFormats_ ? formats_ : tools_, query_);
}

void PaletteController::safely(std::string_view method, std::optional<Map> arguments,
                               std::function<void(const Value& reply)> onReply)
{
    QPointer<PaletteController> self(this);
    bridge_.call(method, std::move(arguments), [self, onReply = std::move(onReply)](CallOutcome outcome) {
        if (!self)
            return;
        // Reading the value rethrows a failed call's error, so host errors and exceptions thrown
        // by onReply both end in the catch and become the shown message.
        try {
            const Value& reply = outcome.value();
            if (onReply)
                onReply(reply);
        } catch (...) {
            self->showFailure(std::current_exception());
        }
        // Listeners are notified after success and failure alike, so a new message or state is
        // shown either way.
        self->notifyListeners();
    });
}

void PaletteController::showFailure(std::exception_ptr error)
{
    message_ = failureMessage(std::move(error));
}

void PaletteController::initialize()
{
    safely(method::ready, std::nullopt, [this](const Value& reply) {
        const Value& version = reply["version"];
        // A host of another protocol version fails here with code "version", and nothing from the
        // reply is applied.
        if (!version.isInt() || version.asInt() != MacBridge::protocolVersion)
            throw MethodCallError("version", versionMessage);
        // A reply without a settings map throws here, before the selection is applied.
        Map settings = reading::requireMap(reply["settings"], "settings");
        applySelection(reply);
        const Value& permissions = settings["permissions"];
        reduceMotion_ = reading::isTrue(permissions, "reduceMotion");
        reduceTransparency_ = reading::isTrue(permissions, "reduceTransparency");
        settings_ = std::move(settings);
    });
}

void PaletteController::applySelection(const Value& map)
{
    // Reading finishes before any member is assigned, so a throw leaves the old selection in
    // place.
    Selection selection = readSelection(map);
    formats_ = std::move(selection.formats);
    tools_ = std::move(selection.tools);
    // A new selection also drops the chosen capability and action and returns to the home stage
    // with an empty search.
    selectedCapability_.reset();
    files_ = std::move(selection.files);
    message_ = std::move(selection.message);
    query_.clear();
    stage_ = PaletteStage::home;
    action_.reset();
}

void PaletteController::onEvent(const Map& event)
{
    try {
        handleEvent(event);
    } catch (const std::exception&) {
        // A malformed field abandons the rest of this event; the state keeps what it had.
    }
    notifyListeners();
}

void PaletteController::handleEvent(const Map& event)
{
    // Wrapping the map in a Value lets its fields be read with the same indexed lookups used for
    // replies.
    const Value payload(event);
    const Value& type = payload["type"];
    if (!type.isText())
        return;
    const std::string& name = type.asText();
    if (name == event::settingsClosed) {
        home();
    } else if (name == event::selectionResolved) {
        // While any job is busy a resolved selection is ignored, so files and stage stay as they
        // are during a run.
        if (!busy())
            applySelection(payload);
    } else if (name == event::openPalette) {
        reduceMotion_ = reading::isTrue(payload, "reduceMotion");
    } else if (name == event::permissionStateChanged) {
        // The whole event map becomes the settings, its "type" entry included.
        settings_ = event;
    } else if (name == event::jobProgress) {
        applyProgress(event);
    } else if (name == event::jobActivity) {
        applyActivity(event);
    } else if (name == event::jobCompleted) {
        applyCompletion(event);
    }
}

void PaletteController::home()
{
    // The stage stays as it is while a job is busy.
    if (busy())
        return;
    stage_ = PaletteStage::home;
    message_.clear();
    query_.clear();
    notifyListeners();
}

void PaletteController::hide()
{
    safely(method::hide, std::nullopt);
}

void PaletteController::chooseFiles()
{
    safely(method::chooseFiles, std::nullopt);
}

void PaletteController::openPermission(const std::string& section)
{
    safely(method::openPermission, Map{{"section", section}});
}

void PaletteController::chooseFolder()
{
    safely(method::chooseFolder, std::nullopt, [this](const Value& reply) {
        // Null means the user cancelled, which restores "beside each original".
        if (reply.isNull())
            destination_.reset();
        else if (reply.isText())
            destination_ = reply.asText();
        else
            throw ModelTypeError("folder is not text");
    });
}

void PaletteController::showSettings()
{
    safely(method::settings, std::nullopt, [this](const Value& reply) {
        settings_ = reading::mapOrEmpty(reply, "settings");
        // The stage changes only after the reply has been read as settings, so a failed read
        // leaves it where it was.
        stage_ = PaletteStage::settings;
    });
}

void PaletteController::showCatalog(bool formats)
{
    showingFormats_ = formats;
    query_.clear();
    stage_ = PaletteStage::catalog;
    notifyListeners();
}

void PaletteController::search(const std::string& text)
{
    query_ = text;
    notifyListeners();
}

void PaletteController::applyAction(const ConversionAction& action)
{
    selectedCapability_.reset();
    action_ = action;
    message_.clear();
    destination_.reset();
    // Defaults come first and remembered values are laid over them key by key; a remembered key
    // missing from the defaults is added.
    options_ = defaultOptions(action, std::nullopt);
    for (auto& [key, value] : memory_.recall(optionsName(action, std::nullopt), optionRules(action, std::nullopt)))
        options_[key] = std::move(value);
    if (action.id == registry::editPdfId) {
        // The editor starts from the first file's pages in their own order: with 4 pages the order
        // is 0, 1, 2, 3 and no turns; with no files it is empty.
        int count = files_.empty() ? 0 : files_.front().pageCount();
        pageOrder_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            pageOrder_[static_cast<std::size_t>(i)] = i;
        rotations_.clear();
        pageHistory_.clear();
        stage_ = PaletteStage::editor;
    } else {
        stage_ = PaletteStage::detail;
    }
}

void PaletteController::chooseAction(const ConversionAction& action)
{
    // The two menu entries open the catalog, formats for Convert and tools otherwise, instead of
    // becoming the action.
    if (action.id == registry::convertMenuId || action.id == registry::toolsMenuId) {
        showCatalog(action.id == registry::convertMenuId);
        return;
    }
    applyAction(action);
    notifyListeners();
}

bool PaletteController::chooseCapability(const FileCapability& capability)
{
    if (!capability.available)
        return false;
    // A capability backed by a native action is chosen as that action; an unknown native id
    // refuses it.
    if (!capability.nativeAction.empty()) {
        const ConversionAction* native = registry::findNativeAction(capability.nativeAction);
        if (!native)
            return false;
        chooseAction(*native);
        return true;
    }
    // applyAction resets selectedCapability_ and seeds options for the universal action, so the
    // capability is set and its options seeded again afterwards.
    applyAction(registry::universalAction(capability));
    selectedCapability_ = capability;
    options_ = defaultOptions(*action_, capability);
    for (auto& [key, value] : memory_.recall(capability.id, optionRules(*action_, capability)))
        options_[key] = std::move(value);
    notifyListeners();
    return true;
}

void PaletteController::updateOptions(const std::string& key, Value value)
{
    options_[key] = std::move(value);
    notifyListeners();
}

void PaletteController::resetOptions()
{
    if (!action_)
        return;
    // Forgets the remembered entry, then returns each offered option to its default, erasing those
    // with none, such as the page exports' pages and resolution.
    memory_.forget(optionsName(*action_, selectedCapability_));
    const Map defaults = defaultOptions(*action_, selectedCapability_);
    for (const OptionRule& rule : optionRules(*action_, selectedCapability_)) {
        if (auto it = defaults.find(rule.key); it != defaults.end())
            options_[rule.key] = it->second;
        else
            options_.erase(rule.key);
    }
    notifyListeners();
}

bool PaletteController::optionsAreDefaults() const
{
    if (!action_)
        return true;
    // Any remembered entry counts as a change, even one equal to the defaults.
    if (memory_.holds(optionsName(*action_, selectedCapability_)))
        return false;
    const Map defaults = defaultOptions(*action_, selectedCapability_);
    for (const OptionRule& rule : optionRules(*action_, selectedCapability_)) {
        auto have = options_.find(rule.key);
        auto want = defaults.find(rule.key);
        // A missing option compares as null, so an option absent from both sides matches.
        const Value current = have == options_.end() ? Value() : have->second;
        const Value original = want == defaults.end() ? Value() : want->second;
        if (!(current == original))
            return false;
    }
    return true;
}

void PaletteController::setOpenAfter(bool value)
{
    openAfter_ = value;
    notifyListeners();
}

void PaletteController::updateSetting(std::string_view method, std::optional<Map> arguments)
{
    safely(method, std::move(arguments), [this](const Value& reply) {
        // The reply may carry the settings nested under "settings" or be the settings itself.
        Map map = reading::mapOrEmpty(reply, "settings reply");
        auto nested = map.find("settings");
        if (nested != map.end() && nested->second.isMap())
            settings_ = nested->second.asMap();
        else
            settings_ = std::move(map);
    });
}

void PaletteController::movePage(int position, int delta)
{
    auto count = static_cast<std::int64_t>(pageOrder_.size());
    // The target is computed in 64 bits so that position plus delta cannot overflow int; a move
    // out of range does nothing and records nothing.
    std::int64_t target = std::int64_t{position} + delta;
    if (position < 0 || position >= count || target < 0 || target >= count)
        return;
    recordPageEdit();
    int page = pageOrder_[static_cast<std::size_t>(position)];
    pageOrder_.erase(pageOrder_.begin() + position);
    pageOrder_.insert(pageOrder_.begin() + static_cast<std::ptrdiff_t>(target), page);
    notifyListeners();
}

void PaletteController::rotatePage(int page)
{
    recordPageEdit();
    // Turns are keyed by the page's original index as text; a page not yet turned starts at 0.
    int& degrees = rotations_[std::to_string(page)];
    // Each call adds 90 degrees, so 270 becomes 0.
    degrees = ((degrees + 90) % 360 + 360) % 360;
    notifyListeners();
}

void PaletteController::removePage(int page)
{
    // The last remaining page cannot be removed.
    if (pageOrder_.size() <= 1)
        return;
    auto it = std::find(pageOrder_.begin(), pageOrder_.end(), page);
    if (it != pageOrder_.end()) {
        recordPageEdit();
        pageOrder_.erase(it);
    }
    // Listeners are notified even when the page was not in the order.
    notifyListeners();
}

void PaletteController::notifyListeners()
{
    bool hasFiles = !files_.empty();
    auto actionCount = static_cast<std::int64_t>(wheelActions().size());
    std::string stageName(paletteStageName(stage_));
    // The key joins the stage name, whether there are files and the wheel's entry count; the host
    // is told only when it differs from the last one sent.
    std::string key = stageName + ":" + (hasFiles ? "true" : "false") + ":" + std::to_string(actionCount);
    if (key != lastPresentation_) {
        lastPresentation_ = key;
        // Not awaited: the host sizes the window from it, and a failure changes nothing here.
        bridge_.call(method::presentation,
                     Map{{"stage", stageName}, {"hasFiles", hasFiles}, {"actionCount", actionCount}});
    }
    // The view is told on every call, whether or not the host was.
    Q_EMIT changed();
}

} // namespace sorvane::app
