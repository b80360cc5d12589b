#pragma once

#include "app/bridge/call_outcome.h"
#include "app/controller/option_memory.h"
#include "app/controller/page_edit_history.h"
#include "app/models/conversion_action.h"
#include "app/models/conversion_job.h"
#include "app/models/file_capability.h"
#include "app/models/palette_stage.h"
#include "app/models/selected_file.h"
#include "channel/value.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvane::app {

class MacBridge;

// The single state object of the palette: selection, offers, chosen action and options, the job
// queue, settings and the current stage. Every change ends with changed(), on which the screens
// rebuild. Talks to the host only through its MacBridge; lives on the UI event loop.
class PaletteController : public QObject {
    Q_OBJECT

public:
    static constexpr const char* tryAgainMessage = "The operation could not finish. Please try again.";
    static constexpr const char* reopenMessage = "The operation could not finish. Reopen the palette and try again.";
    static constexpr const char* versionMessage = "Native bridge version is incompatible. Rebuild the app.";

    // Starts listening for the host's events at once. The bridge must outlive the controller.
    explicit PaletteController(MacBridge& bridge, QObject* parent = nullptr);
    ~PaletteController() override;

    // State read by the screens.
    PaletteStage stage() const { return stage_; }
    const std::vector<SelectedFile>& files() const { return files_; }
    const std::vector<ConversionJob>& jobs() const { return jobs_; }
    const std::vector<FileCapability>& formats() const { return formats_; }
    const std::vector<FileCapability>& tools() const { return tools_; }
    const std::optional<FileCapability>& selectedCapability() const { return selectedCapability_; }
    bool showingFormats() const { return showingFormats_; }
    const channel::Map& settings() const { return settings_; }
    const std::string& message() const { return message_; }
    // What the last "Move results to Trash" moved and left; empty before.
    const std::string& trashNote() const { return trashNote_; }
    const std::string& query() const { return query_; }
    const std::optional<ConversionAction>& action() const { return action_; }
    const std::optional<std::string>& destination() const { return destination_; }
    bool openAfter() const { return openAfter_; }
    bool cancelRequested() const { return cancelRequested_; }
    bool reduceMotion() const { return reduceMotion_; }
    bool reduceTransparency() const { return reduceTransparency_; }
    const std::vector<int>& pageOrder() const { return pageOrder_; }
    const std::map<std::string, int>& rotations() const { return rotations_; }
    const channel::Map& options() const { return options_; }
    MacBridge& bridge() const { return bridge_; }

    // Derived values.
    bool busy() const;
    std::vector<std::string> outputs() const;
    std::vector<ConversionAction> wheelActions() const;
    std::vector<ConversionAction> actions() const;
    std::vector<FileCapability> catalog() const;

    // Operations called by the screens.
    void initialize();
    void onEvent(const channel::Map& event);
    void home();
    void hide();
    void chooseFiles();
    void chooseFolder();
    void showSettings();
    void showCatalog(bool formats);
    void search(const std::string& text);
    void chooseAction(const ConversionAction& action);
    // False when nothing was chosen: the capability is not available, or it names a native
    // action that the registry does not hold.
    bool chooseCapability(const FileCapability& capability);
    void updateOptions(const std::string& key, channel::Value value);
    // The chosen action's options back to their defaults, and its remembered ones forgotten.
    void resetOptions();
    // True while the options are the defaults and none are remembered: nothing to reset.
    bool optionsAreDefaults() const;
    // Where each action's options are remembered once it runs (by default only while this
    // controller lives).
    void setOptionMemory(OptionMemory memory) { memory_ = std::move(memory); }
    void setOpenAfter(bool value);
    void start();
    void cancel();
    // After a run in which a job failed, the options (or the page editor) it ran with are shown
    // again with every value kept, so that the user corrects one and starts again.
    bool canReturnToOptions() const;
    void returnToOptions();
    void outputAction(std::string_view kind);
    // Shows one placed result in its folder.
    void revealOutput(const std::string& path);
    // Moves the finished jobs' results to the desktop's trash (each only while unchanged since it
    // was placed) and says what was moved and what was left.
    void moveResultsToTrash();
    void updateSetting(std::string_view method, std::optional<channel::Map> arguments);
    // Opens the desktop's settings for a permission ("Automation", "InputMonitoring",
    // "Accessibility"), guarded.
    void openPermission(const std::string& section);
    void movePage(int position, int delta);
    void rotatePage(int page);
    void removePage(int page);
    // The page editor on several pages at once (in their order in pageOrder): each moves one
    // place past a page that is not moving, or all go together before `position` (an index into
    // pageOrder as it is, its size for the end); turns and removals as for one page.
    void movePages(const std::vector<int>& pages, int delta);
    void movePagesTo(const std::vector<int>& pages, int position);
    void rotatePages(const std::vector<int>& pages);
    void removePages(const std::vector<int>& pages);
    // Every change to pageOrder and rotations can be taken back and done again until the new PDF
    // is saved (start) or the editor is opened afresh.
    bool canUndoPageEdit() const { return pageHistory_.canUndo(); }
    bool canRedoPageEdit() const { return pageHistory_.canRedo(); }
    void undoPageEdit();
    void redoPageEdit();
    void notifyListeners();

Q_SIGNALS:
    void changed();

private:
    // Calls a host method inside the guard: a failure becomes the message line, and the guard
    // always ends with a notification. onReply runs with the reply value and may throw.
    void safely(std::string_view method, std::optional<channel::Map> arguments,
                std::function<void(const channel::Value& reply)> onReply = {});
    void showFailure(std::exception_ptr error);

    void applySelection(const channel::Value& map);
    void applyAction(const ConversionAction& action);
    void handleEvent(const channel::Map& event);
    void applyProgress(const channel::Map& event);
    void applyActivity(const channel::Map& event);
    void applyCompletion(const channel::Map& event);
    void next();
    void startJobFailed(const std::string& jobId, std::exception_ptr error);
    ConversionJob* findJob(const std::string& id);
    void recordPageEdit();

    MacBridge& bridge_;
    PaletteStage stage_ = PaletteStage::home;
    std::vector<SelectedFile> files_;
    std::vector<ConversionJob> jobs_;
    std::vector<FileCapability> formats_;
    std::vector<FileCapability> tools_;
    std::optional<FileCapability> selectedCapability_;
    bool showingFormats_ = true;
    channel::Map settings_;
    std::string message_;
    std::string trashNote_;
    std::set<std::string> trashed_; // results moved to the trash
    std::string query_;
    std::optional<ConversionAction> action_;
    std::optional<std::string> destination_;
    bool openAfter_ = false;
    bool cancelRequested_ = false;
    bool reduceMotion_ = false;
    bool reduceTransparency_ = false;
    std::vector<int> pageOrder_;
    std::map<std::string, int> rotations_;
    PageEditHistory pageHistory_;
    channel::Map options_;
    std::int64_t jobCounter_ = 0;
    std::string lastPresentation_;
    OptionMemory memory_;
};

} // namespace sorvane::app
