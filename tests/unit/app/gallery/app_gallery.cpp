// app_gallery OUTDIR: drives the palette over a real channel with a scripted host and writes a PNG
// of every screen state, light and dark, at device pixel ratio 1 and 2 ("…@2x.png"). The PNGs
// hold the window's own pixels, see-through where the window is.
//
// Run with QT_QPA_PLATFORM=offscreen. The 2x pass runs in a child process with QT_SCALE_FACTOR=2,
// so that everything (text, glyphs, thumbnails) is drawn as on a HiDPI screen.
#include "app/controller/palette_controller.h"
#include "app/editor/page_tile.h"
#include "app/editor/pdf_editor_view.h"
#include "app/registry/action_registry.h"
#include "app/root/app_root.h"
#include "app/sorvane_app.h"
#include "app/wheel/radial_palette.h"
#include "channel/in_process_messenger.h"
#include "fixtures.h"
#include "gallery_host.h"
#include "qt_test_loop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace sorvane;
using channel::List;
using channel::Map;

// The window sizes the host gives each stage.
QSize windowFor(const app::PaletteController& c)
{
    // Home has two sizes: with no files it is 320×300, with any file 460×460. Every stage not
    // named here, such as the options and jobs stages, gets 380×510.
    switch (c.stage()) {
    case app::PaletteStage::home:
        return c.files().empty() ? QSize(320, 300) : QSize(460, 460);
    case app::PaletteStage::editor:
        return {440, 560};
    case app::PaletteStage::finished:
        return {380, 410};
    case app::PaletteStage::settings:
        return {460, 720};
    default:
        return {380, 510};
    }
}

// Keeps the event loop turning for `ms` milliseconds instead of sleeping, so timers, animations
// and queued channel messages go on running; each pass waits at most 5 ms for events, so the wait
// ends within a few milliseconds of `ms`.
void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One screen state of the gallery. `prepare` fills the host's selection before the view exists, so
// the handshake already carries it; `drive` then works the controller and widgets into the state;
// `opaque` makes render set the opaque backdrop property before the view is shown. `name` becomes
// the start of the PNG's file name, so it must differ between states.
struct State {
    const char* name;
    std::function<void(test::GalleryHost&)> prepare;                                  // before the handshake
    std::function<void(app::PaletteController&, test::GalleryHost&, QWidget&)> drive; // after it
    bool opaque = false;
};

// A format capability whose three fields cover the number, bool and text types, each with a
// default, plus a warning, for the options page of a capability that the host offers.
Map universalCapability()
{
    return test::capabilityMap(
        "convert.webp", "WebP image",
        {{"extension", "webp"},
         {"summary", "Small images for the web"},
         {"warning", "Animated GIFs keep only their first frame."},
         {"fields", List{Map{{"key", "quality"}, {"label", "Quality (1-100)"}, {"type", "number"}, {"default", 82}},
                         Map{{"key", "lossless"}, {"label", "Lossless"}, {"type", "bool"}, {"default", false}},
                         Map{{"key", "suffix"}, {"label", "Name suffix"}, {"type", "text"}, {"default", "-web"}}}}});
}

// The id must be one the registry finds, since the result of findNativeAction is dereferenced as
// it stands.
void chooseNative(app::PaletteController& c, const char* id)
{
    c.chooseAction(*app::registry::findNativeAction(id));
}

// The host is not used; the signature matches that of the other drive helpers.
void startImages(app::PaletteController& c, test::GalleryHost&)
{
    chooseNative(c, "image_png");
    c.start();
}

// The reported seconds grow with the job's place: index 0 gives 0.42, index 2 gives 0.42 + 0.62 =
// 1.04. A completed job gets one output named after its first input plus ".png"; "failed" gets a
// read error; any other status is sent with the cancelled message. The event is settled before
// returning so the next call sees the controller's new state.
void completeJob(app::PaletteController& c, test::GalleryHost& host, std::size_t index, const std::string& status)
{
    const auto& job = c.jobs().at(index);
    Map payload{{"id", job.id}, {"status", status}, {"seconds", 0.42 + 0.31 * static_cast<double>(index)}};
    if (status == "completed")
        payload["outputs"] = List{std::string("/home/user/Pictures/") + job.inputs.front().name + ".png"};
    else if (status == "failed")
        payload["error"] = "The image could not be read. It may be damaged or in an unsupported format.";
    else
        payload["error"] = "The conversion was cancelled.";
    host.sendEvent("jobCompleted", std::move(payload));
    test::settle();
}

// The left mouse button on a page tile of the editor, as the window system delivers it to the
// tile that holds the mouse: pressed, moved with it held, or released, at `at` in `target`.
void tileMouse(QWidget& tile, QEvent::Type type, QWidget& target, QPoint at, Qt::KeyboardModifiers keys = {})
{
    // The point is taken through global coordinates, so `at` may be given in any widget and still
    // lands at the right spot relative to the tile.
    const QPoint global = target.mapToGlobal(at);
    // A move reports no button changing but the left button held; a press reports the left button
    // both as the changing button and as held; a release reports it changing with no button held.
    const bool move = type == QEvent::MouseMove;
    QMouseEvent event(type, QPointF(tile.mapFromGlobal(global)), QPointF(global), move ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, keys);
    // Sent straight to the tile rather than posted, as a mouse grab would route it, so the drag
    // code sees the events in order before this returns.
    QApplication::sendEvent(&tile, &event);
}

// The editor at its window size with its thumbnails drawn, and the pages of `slots` selected by
// a click and Ctrl+clicks.
app::PageTile& editorTile(QWidget& view, std::size_t slot)
{
    // Uses the first PdfEditorView under `view`; at() throws when `slot` is past the tiles shown.
    return *view.findChild<app::PdfEditorView*>()->tiles().at(slot);
}

// Opens the editor, resizes to the editor's window size so the tiles lay out as they will be
// grabbed, and waits 200 ms for the thumbnails. The first slot gets a plain click, which selects
// it alone, and each later slot a Ctrl+click that adds it, so {0, 1, 3} ends with those three
// selected.
void selectTiles(app::PaletteController& c, QWidget& view, std::initializer_list<std::size_t> slots)
{
    chooseNative(c, "edit_pdf");
    test::settle();
    view.resize(windowFor(c));
    test::settle();
    wait(200);
    bool first = true;
    for (std::size_t slot : slots) {
        app::PageTile& tile = editorTile(view, slot);
        const QPoint at(tile.width() / 2, 40);
        const Qt::KeyboardModifiers keys = first ? Qt::NoModifier : Qt::ControlModifier;
        tileMouse(tile, QEvent::MouseButtonPress, tile, at, keys);
        tileMouse(tile, QEvent::MouseButtonRelease, tile, at, keys);
        first = false;
    }
    test::settle();
}

// Three image files whose names mix spaces, an accented letter with a second dot, and a dash with
// digits.
List images()
{
    return {test::imageMap("Harbour at dawn.jpg"), test::imageMap("Relatório.final.png"),
            test::imageMap("scan-0042.tiff")};
}

// A selection of 40 photos, as a camera names them.
List manyPhotos()
{
    // Numbers are padded to four digits by the prefix: i = 7 gives "0007", i = 40 gives "0040".
    // Only photo 13 gets a bracketed note in its name, which the jobs-many-files state names as
    // the item at work.
    List photos;
    for (int i = 1; i <= 40; ++i) {
        const std::string number = (i < 10 ? "000" : "00") + std::to_string(i);
        photos.push_back(test::imageMap("IMG_" + number + (i == 13 ? " [beach at dusk]" : "") + ".jpg"));
    }
    return photos;
}

// Every state here is rendered twice by main, light and dark, in this order; each one starts from
// a fresh view and host, so no state depends on another.
std::vector<State> states()
{
    const List onePdf{test::pdfMap("Quarterly report 2024.pdf", 25)};
    const List tools{test::capabilityMap("tool.compress", "Compress PDF", {{"extension", "pdf"}})};
    // Returns a prepare function that copies the files and tools into the host's selection and
    // clears the message; the lists are captured by value, so the function stays valid after
    // `select` returns.
    auto select = [](List files, List offeredTools = {}) {
        return [files, offeredTools](test::GalleryHost& h) {
            h.selection["files"] = files;
            h.selection["tools"] = offeredTools;
            h.selection["message"] = "";
        };
    };
    // Offers five formats and three tools for one PDF; the presentation format is marked
    // unavailable with a requirement, so the catalog shows an offer that cannot be chosen.
    auto catalogOffers = [](test::GalleryHost& h) {
        h.selection["files"] = List{test::pdfMap("Quarterly report 2024.pdf", 25)};
        h.selection["message"] = "";
        h.selection["formats"] = List{
            test::capabilityMap("convert.docx", "Word document",
                                {{"extension", "docx"}, {"summary", "Editable text with layout"}}),
            test::capabilityMap("convert.epub", "E-book",
                                {{"extension", "epub"}, {"summary", "Reflowable book for e-readers"}}),
            test::capabilityMap("convert.pptx", "Presentation",
                                {{"extension", "pptx"},
                                 {"available", false},
                                 {"requirement", "Requires LibreOffice Impress, which is not installed."}}),
            test::capabilityMap("convert.csv", "Tables as CSV",
                                {{"extension", "csv"}, {"summary", "Every table, comma separated"}}),
            test::capabilityMap("convert.md", "Markdown",
                                {{"extension", "md"}, {"summary", "Plain text with headings"}}),
        };
        h.selection["tools"] = List{
            test::capabilityMap("tool.compress", "Compress PDF",
                                {{"extension", ""}, {"summary", "Smaller file, same pages"}}),
            test::capabilityMap("tool.redact", "Redact text",
                                {{"extension", ""}, {"summary", "Black out words everywhere"}}),
            test::capabilityMap("tool.metadata", "Metadata report",
                                {{"extension", "json"}, {"summary", "Title, author and dates"}}),
        };
    };
    // The drive for states that are shown just as the handshake leaves them.
    auto none = [](app::PaletteController&, test::GalleryHost&, QWidget&) {};
    return {
        {"drop",
         [](test::GalleryHost& h) {
             h.selection["files"] = List{};
             h.selection["message"] = "";
         },
         none},
        {"drop-message",
         [](test::GalleryHost& h) {
             h.selection["files"] = List{};
             h.selection["message"] = "Nothing is selected in the file manager. Choose files or drop them here.";
         },
         none},
        {"wheel-1", select({test::fileMap("Field notes.pages", "document", "Pages document \u00B7 84 KB")}), none},
        {"wheel-7", select({test::pdfMap("Invoice March.pdf", 2), test::pdfMap("Invoice April.pdf", 3)}), none},
        {"wheel-9", select(onePdf, tools), none},
        {"wheel-9-active", select(onePdf, tools),
         [](app::PaletteController&, test::GalleryHost&, QWidget& view) {
             // The key events go straight to the wheel's handleKey, not through the focus, so the
             // state does not depend on which widget holds the keyboard.
             auto* wheel = view.findChild<app::RadialPalette*>();
             QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
             wheel->handleKey(&right);
             wheel->handleKey(&right);
         }},
        {"wheel-images", select(images()), none},
        {"wheel-message",
         [](test::GalleryHost& h) {
             h.selection["files"] = List{test::pdfMap("Quarterly report 2024.pdf", 25)};
             h.selection["message"] = "The file manager did not answer in time, so the wheel opened at the pointer.";
         },
         none},
        {"wheel-search-no-match", select(onePdf, tools),
         [](app::PaletteController&, test::GalleryHost&, QWidget& view) {
             auto* wheel = view.findChild<app::RadialPalette*>();
             // The event carries the text "/" as well as the key, for code that reads the typed
             // character.
             QKeyEvent slash(QEvent::KeyPress, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
             wheel->handleKey(&slash);
             auto* field = view.findChild<QLineEdit*>(QStringLiteral("radial-search"));
             field->setText(QStringLiteral("zebra"));
             // setText alone does not emit textEdited, which Qt sends only for user edits, so the
             // signal is emitted by hand for the app to react as to typing.
             Q_EMIT field->textEdited(field->text());
         }},
        {"wheel-9-opaque", select(onePdf, tools), none, true},
        {"catalog-formats", catalogOffers,
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) { c.showCatalog(true); }},
        {"catalog-tools", catalogOffers,
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) { c.showCatalog(false); }},
        {"catalog-empty", catalogOffers,
         [](app::PaletteController& c, test::GalleryHost&, QWidget& view) {
             c.showCatalog(true);
             test::settle();
             auto* field = view.findChild<QLineEdit*>(QStringLiteral("catalog-search"));
             field->setText(QStringLiteral("spreadsheet"));
         }},
        {"options-pdf_jpeg", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) { chooseNative(c, "pdf_jpeg"); }},
        // Options changed from the defaults (or remembered from the last run): Reset is enabled.
        {"options-pdf_png-changed", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget& view) {
             chooseNative(c, "pdf_png");
             test::settle();
             // Each pair is a field's object name and the text put into it, both plain ASCII,
             // hence fromLatin1.
             for (auto [name, text] :
                  {std::pair{"option-pageRange", "2-5, 9"}, std::pair{"option-resolution", "300"}}) {
                 auto* field = view.findChild<QLineEdit*>(QString::fromLatin1(name));
                 field->setText(QString::fromLatin1(text));
                 Q_EMIT field->textEdited(field->text());
             }
         }},
        // The end of the page: "Reset to defaults", disabled while the options are the defaults.
        {"options-pdf_jpeg-bottom", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget& view) {
             chooseNative(c, "pdf_jpeg");
             test::settle();
             // Resized before scrolling, so the scroll range is the one of the options stage's
             // window and the maximum reaches the real bottom.
             view.resize(windowFor(c));
             test::settle();
             // Every scroll area under the view is moved to its end, whichever of them holds the
             // options.
             for (auto* area : view.findChildren<QScrollArea*>())
                 area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
         }},
        {"options-pdf_png-resolution-out-of-bounds", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget& view) {
             chooseNative(c, "pdf_png");
             test::settle();
             auto* field = view.findChild<QLineEdit*>(QStringLiteral("option-resolution"));
             // 1200 is typed into the resolution field to show how the page looks when the value
             // is out of bounds.
             field->setText(QStringLiteral("1200"));
             Q_EMIT field->textEdited(field->text());
         }},
        {"options-split_pdf", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) { chooseNative(c, "split_pdf"); }},
        {"options-resize", select(images()),
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) { chooseNative(c, "resize"); }},
        {"options-ocr", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) { chooseNative(c, "ocr"); }},
        {"options-ocr-searchable-pdf", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) {
             chooseNative(c, "ocr");
             c.updateOptions("searchablePdf", true);
         }},
        {"options-universal",
         [](test::GalleryHost& h) {
             h.selection["files"] = images();
             h.selection["formats"] = List{universalCapability()};
             h.selection["message"] = "";
         },
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) { c.chooseCapability(c.formats().front()); }},
        {"jobs-working", select(images()),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) {
             startImages(c, h);
             test::settle();
             // Three of eight steps done for the first job, for a progress display partway
             // through.
             h.sendEvent("jobProgress", {{"id", c.jobs().at(0).id}, {"completed", 3}, {"total", 8}});
         }},
        {"jobs-preparing", select(images()),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) { startImages(c, h); }},
        {"jobs-finished-completed", select(images()),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) {
             startImages(c, h);
             test::settle();
             for (std::size_t i = 0; i < 3; ++i)
                 completeJob(c, h, i, "completed");
         }},
        {"jobs-finished-failed", select(images()),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) {
             startImages(c, h);
             test::settle();
             completeJob(c, h, 0, "completed");
             completeJob(c, h, 1, "failed");
             completeJob(c, h, 2, "cancelled");
         }},
        {"jobs-finished-cancelled", select(images()),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) {
             startImages(c, h);
             test::settle();
             completeJob(c, h, 0, "completed");
             // The first job completes, then the run is cancelled and the second reports
             // cancelled; the third gets no completion event.
             c.cancel();
             test::settle();
             completeJob(c, h, 1, "cancelled");
         }},
        {"editor-25", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget&) {
             chooseNative(c, "edit_pdf");
             test::settle();
             // One page is rotated so the editor shows a turned tile among the 25.
             c.rotatePage(1);
         }},
        {"editor-selected", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget& view) {
             selectTiles(c, view, {0, 1, 3});
             // The rotation is made through the controller for the same pages the clicks selected.
             c.rotatePages({0, 1, 3});
         }},
        {"editor-dragging", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget& view) {
             // Pages 3 and 4 carried over the right half of page 1: the bar between 1 and 2.
             selectTiles(c, view, {2, 3});
             app::PageTile& held = editorTile(view, 3);
             app::PageTile& onto = editorTile(view, 0);
             // The press goes to the held tile at its centre, 30 pixels down, with no release
             // after it, so the grab shows the drag in progress.
             tileMouse(held, QEvent::MouseButtonPress, held, QPoint(held.width() / 2, 30));
             for (int step = 1; step <= 4; ++step)
                 tileMouse(held, QEvent::MouseMove, onto, QPoint(onto.width() * (4 + step) / 8, 40 + 20 * step));
         }},
        {"settings", select(onePdf), [](app::PaletteController& c, test::GalleryHost&, QWidget&) { c.showSettings(); }},
        {"settings-bottom", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost&, QWidget& view) {
             c.showSettings();
             test::settle();
             // The settings stage is taller (460×720); resizing first makes the scroll maximum
             // match that window.
             view.resize(windowFor(c));
             test::settle();
             for (auto* area : view.findChildren<QScrollArea*>())
                 area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
         }},
        {"options-webp-out-of-bounds",
         [](test::GalleryHost& h) {
             h.selection["files"] = images();
             // A quality field with a range of 0.1 to 1 and a default of 0.9, so the 5 typed below
             // is outside it.
             h.selection["formats"] = List{test::capabilityMap("convert.webp", "WebP image",
                                                               {{"extension", "webp"},
                                                                {"summary", "Small images for the web"},
                                                                {"fields", List{Map{{"key", "quality"},
                                                                                    {"label", "Quality (0.1\u2013"
                                                                                              "1)"},
                                                                                    {"type", "number"},
                                                                                    {"default", 0.9}}}}})};
             h.selection["message"] = "";
         },
         [](app::PaletteController& c, test::GalleryHost&, QWidget& view) {
             c.chooseCapability(c.formats().front());
             test::settle();
             auto* field = view.findChild<QLineEdit*>(QStringLiteral("convert.webp-quality"));
             field->setText(QStringLiteral("5"));
             Q_EMIT field->textEdited(field->text());
         }},
        {"jobs-finished-folder", select(images()),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) {
             startImages(c, h);
             test::settle();
             completeJob(c, h, 0, "completed");
             // The second job fails with a folder error and its own time, unlike the read error
             // completeJob sends.
             h.sendEvent("jobCompleted", {{"id", c.jobs().at(1).id},
                                          {"status", "failed"},
                                          {"error", "The output folder is not writable. Choose another folder."},
                                          {"seconds", 0.2}});
             test::settle();
             completeJob(c, h, 2, "completed");
         }},
        {"jobs-many-files", select(manyPhotos()),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) {
             chooseNative(c, "images_pdf");
             c.start();
             test::settle();
             // The id is copied before the events are sent so both name the one job that combines
             // all 40 photos.
             const std::string id = c.jobs().at(0).id;
             // Twelve of forty done while item 13, the photo with the bracketed name, is reported
             // as the one at work.
             h.sendEvent("jobProgress", {{"id", id}, {"completed", 12}, {"total", 40}});
             h.sendEvent("jobActivity",
                         {{"id", id}, {"item", 13}, {"items", 40}, {"name", "IMG_0013 [beach at dusk].jpg"}});
         }},
        {"jobs-encoding",
         [](test::GalleryHost& h) {
             h.selection["files"] = List{test::fileMap("Interview take 3.mov", "video", "12:48 \u00B7 H.264")};
             h.selection["formats"] =
                 List{test::capabilityMap("convert.mp3", "MP3 audio", {{"summary", "Audio only"}})};
             h.selection["message"] = "";
         },
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) {
             c.chooseCapability(c.formats().front());
             c.start();
             test::settle();
             // A single-item job reports a fraction of its one item rather than a count.
             h.sendEvent("jobActivity", {{"id", c.jobs().at(0).id},
                                         {"item", 1},
                                         {"items", 1},
                                         {"name", "Interview take 3.mov"},
                                         {"fraction", 0.63}});
         }},
        {"jobs-finished-placed", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget&) {
             chooseNative(c, "pdf_png");
             c.start();
             test::settle();
             List outputs;
             // Six outputs, one per page, for a finished job that placed several files.
             for (int page = 1; page <= 6; ++page)
                 outputs.push_back("/home/user/Documents/Quarterly report 2024-page-" + std::to_string(page) + ".png");
             h.sendEvent("jobCompleted",
                         {{"id", c.jobs().at(0).id}, {"status", "completed"}, {"outputs", outputs}, {"seconds", 1.87}});
         }},
        {"jobs-finished-placed-scrolled", select(onePdf),
         [](app::PaletteController& c, test::GalleryHost& h, QWidget& view) {
             chooseNative(c, "pdf_png");
             c.start();
             test::settle();
             List outputs;
             for (int page = 1; page <= 6; ++page)
                 outputs.push_back("/home/user/Documents/Quarterly report 2024-page-" + std::to_string(page) + ".png");
             h.sendEvent("jobCompleted",
                         {{"id", c.jobs().at(0).id}, {"status", "completed"}, {"outputs", outputs}, {"seconds", 1.87}});
             test::settle();
             // After completion the stage's size may differ, so the view is resized before
             // scrolling the finished list to its end.
             view.resize(windowFor(c));
             test::settle();
             for (auto* area : view.findChildren<QScrollArea*>())
                 area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
         }},
        {"wheel-nothing-fits",
         select({test::imageMap("Harbour at dawn.jpg"), test::pdfMap("Invoice March.pdf", 2),
                 test::fileMap("Archive.zip", "archive", "ZIP archive \u00B7 3 MB")}),
         none},
    };
}

// Sets only the Window colour, dark or light, on a new application palette before the view is
// made, which is the colour the app reads its brightness from.
void setBrightness(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x22, 0x27) : QColor(0xEF, 0xF0, 0xF1));
    QApplication::setPalette(palette);
}

// Renders one state in one brightness and saves it. The messenger, host and view are locals
// declared in that order, so the view is destroyed before the host and messenger it talks through.
// Returns false when the view is not an AppRoot or the PNG cannot be written.
bool render(const State& state, bool dark, const QString& outDir, const QString& suffix)
{
    setBrightness(dark);
    channel::InProcessMessenger messenger(test::qtPoster());
    test::GalleryHost host(messenger.host());
    // prepare runs before the view is created, since creating it starts the handshake that reads
    // the selection.
    state.prepare(host);
    std::unique_ptr<QWidget> view(sorvaneCreateAppView(messenger.app(), nullptr));
    auto* root = qobject_cast<app::AppRoot*>(view.get());
    if (!root)
        return false;
    // The backdrop property is set before show, so the first paint already uses it.
    if (state.opaque)
        view->setProperty(sorvaneOpaqueBackdropProperty, true);
    app::PaletteController& controller = root->controller();
    view->resize(windowFor(controller));
    view->show();
    test::settle();
    state.drive(controller, host, *view);
    test::settle();
    // Resized again because drive may have moved to another stage with another window size.
    view->resize(windowFor(controller));
    wait(420); // animations (fades, the theme) come to rest
    QPixmap shot = view->grab();
    const QString name = QString::fromLatin1(state.name) + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")) +
                         suffix + QStringLiteral(".png");
    return shot.save(QDir(outDir).filePath(name));
}

} // namespace

int main(int argc, char** argv)
{
    // Without an output folder the program prints its usage and exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: app_gallery OUTDIR\n");
        return 2;
    }
    // The child process is started with "--hidpi" as its second argument; only then does this run
    // act as the 2x pass.
    const bool hiDpiPass = argc > 2 && std::string(argv[2]) == "--hidpi";
    // Offscreen is set only when no platform is given, so a caller's QT_QPA_PLATFORM is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The options the states run with are remembered in a folder of this run, not the user's.
    QTemporaryDir config;
    // The 2x pass skips this because it inherits the variable from the parent's environment; the
    // parent's folder lives until the parent's main returns, which is after the child has
    // finished.
    if (!hiDpiPass)
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const QString suffix = hiDpiPass ? QStringLiteral("@2x") : QString();
    // Counts two images per state, one light and one dark.
    int written = 0;
    for (const State& state : states()) {
        for (bool dark : {false, true}) {
            // The first state that fails stops the run with exit code 1 and writes nothing more.
            if (!render(state, dark, outDir, suffix)) {
                std::fprintf(stderr, "app_gallery: could not write %s\n", state.name);
                return 1;
            }
            ++written;
        }
    }
    std::printf("app_gallery: %d states written to %s%s\n", written, argv[1], hiDpiPass ? " at 2x" : "");
    // The 2x pass ends here, so the child never starts another child.
    if (hiDpiPass)
        return 0;
    // The same states again, drawn for a screen of device pixel ratio 2.
    QProcess child;
    // A copy of this process's environment, including the variables set above, with the scale
    // factor added for the child alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    // The child's output and errors go to this process's own, so its summary line and failures
    // show as if printed here.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {outDir, QStringLiteral("--hidpi")});
    // Waits up to 300000 ms, five minutes; a timeout or a crash gives exit code 1, otherwise the
    // child's own exit code is returned.
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit)
        return 1;
    return child.exitCode();
}
