/*
 * Holds the fixed display texts of the palette's screens as string_view constants grouped by
 * screen, with q() turning one into a QString where it is used. A text that begins or ends with a
 * space or punctuation is a fragment that callers join with numbers, names or other texts, so that
 * spacing is part of the value. all() lists every text for a check over the whole set.
 */
#pragma once

#include <QString>

#include <span>
#include <string_view>

// Every fixed text the palette's screens show, in one place, written for a Linux desktop: the
// file manager instead of a named one, "Ctrl" and "Shift" for the keys, "Show in Folder".
namespace sorvane::app::texts {

using Text = std::string_view;

// The wheel
inline constexpr Text findAction = "Find an action (Ctrl+K)";
inline constexpr Text chooseDifferentFiles = "Choose different files";
inline constexpr Text settings = "Settings";
inline constexpr Text dismiss = "Dismiss (Escape)";
inline constexpr Text findActionHint = "Find an action\u2026";
inline constexpr Text noMatchingAction = "No matching action";
// Follows a count, as in "3 files selected"; the leading space separates it from the number.
inline constexpr Text filesSelected = " files selected";
// Plural and singular endings for the action count: "12 local actions" but "1 local action".
inline constexpr Text localActions = " local actions";
inline constexpr Text localAction = " local action";
inline constexpr Text nothingFits = "No action fits this selection.";
inline constexpr Text nothingFitsMixed = "No action fits these files together. Select files of one kind.";

// The panel frame
inline constexpr Text productName = "sorvane";
inline constexpr Text backToActions = "Back to actions";
inline constexpr Text processedLocally = "Processed on this computer";
inline constexpr Text escToDismiss = "esc to dismiss";

// Drop screen
inline constexpr Text dropHere = "Drop a file here";
// Ends with the modifiers so the chosen shortcut letter can follow, as in "…Ctrl+Alt+C";
// shortcutModifiers below carries the same prefix on the settings screen.
inline constexpr Text shortcutHintBefore = "Select a file in the file manager, then press Ctrl+Alt+";
inline constexpr Text chooseFiles = "Choose files";

// Catalog
inline constexpr Text convertSide = "Convert Shift";
inline constexpr Text toolsSide = "Tools Ctrl";
// A count fragment, joined like filesSelected.
inline constexpr Text selectedFiles = " selected files";
inline constexpr Text mixedKinds = "mixed kinds";
inline constexpr Text findFormatHint = "Find a format or tool\u2026";
inline constexpr Text noMatchingOperations = "No matching operations for this selection.";

// Options
inline constexpr Text output = "OUTPUT";
inline constexpr Text saveTo = "SAVE TO";
inline constexpr Text besideEachOriginal = "Beside each original";
inline constexpr Text chooseAnotherFolder = "Choose another folder";
inline constexpr Text openResult = "Open result when finished";
inline constexpr Text originalsStay = "Your originals stay exactly as they are.";
inline constexpr Text jpegNotice = "Transparency is filled with white. JPEG is lossy; your original is preserved.";
// Followed by the quality value, as in "Quality · 80".
inline constexpr Text quality = "Quality \u00B7 ";
inline constexpr Text pagesToExtract = "Pages to extract";
// Placeholder for the page field: ranges and single pages separated by commas, and empty for every
// page.
inline constexpr Text pagesHint = "1-3, 5 (blank for all)";
inline constexpr Text pagesToExport = "Pages to export";
inline constexpr Text resolution = "Resolution";
inline constexpr Text resolutionUnit = "dpi";
// The bounds here and in dimensionRange are literal text, so they must be kept in step by hand
// with whatever range the options accept.
inline constexpr Text resolutionRange = "Use a resolution from 36 to 600 pixels per inch.";
inline constexpr Text resetToDefaults = "Reset to defaults";
inline constexpr Text maximumSide = "Maximum width or height";
inline constexpr Text dimensionRange = "Use a dimension between 16 and 16,384 pixels.";
inline constexpr Text resizeNote = "Keeps aspect ratio. Saves a PNG with metadata removed.";
inline constexpr Text ocrNotice =
    "Exports recognized text, not a searchable PDF. Tesseract uses its default languages; "
    "reading order and accuracy vary with scans and layouts.";
inline constexpr Text searchablePdf = "Searchable PDF";
inline constexpr Text searchablePdfNote = "Instead of a text file";
inline constexpr Text ocrPdfNotice =
    "Keeps every page as it is and lays the recognized text invisibly over its words, so the PDF can be "
    "searched and copied from. Tesseract uses its default languages; accuracy varies with scans.";
inline constexpr Text extractTextNotice =
    "Uses the PDF\u2019s embedded text order. Columns and complex layouts may need cleanup.";
// processPrefix and processSuffix wrap the file count on the run button, as in "Process 4 files".
inline constexpr Text processPrefix = "Process ";
inline constexpr Text processSuffix = " files";

// Jobs
inline constexpr Text workingHeadline = "A moment of transformation.";
inline constexpr Text workingLine = "Working locally. Your files stay with you.";
inline constexpr Text failedHeadline = "A little attention needed.";
inline constexpr Text cancelledHeadline = "Stopped, safely.";
inline constexpr Text completedHeadline = "Ready for what\u2019s next.";
// Starts with a period so it can close a preceding sentence.
inline constexpr Text originalsPreserved = ". Your originals are preserved.";
inline constexpr Text filesCombined = " files combined";
inline constexpr Text preparingFiles = "Preparing files\u2026";
// Follows a count of processed files, as in "12 processed · verifying and saving".
inline constexpr Text verifyingAndSaving = " processed \u00B7 verifying and saving";
inline constexpr Text cancelPending = "Cancel pending work";
inline constexpr Text stoppingSafely = "Stopping safely\u2026";
inline constexpr Text showInFolder = "Show in Folder";
inline constexpr Text fileInWork = "File ";             // + "3 of 40 · name"
inline constexpr Text moreResults = " more results";    // after "+ N"
inline constexpr Text percentProcessed = "% processed"; // after "42"
inline constexpr Text open = "Open";
inline constexpr Text copyPaths = "Copy paths";
inline constexpr Text pathsCopied = "Copied";
inline constexpr Text done = "Done";
inline constexpr Text moveResultsToTrash = "Move results to Trash";
inline constexpr Text movedOneToTrash = "Moved 1 result to Trash.";
inline constexpr Text movedToTrash = " results to Trash."; // after "Moved N"
// Followed by the list of affected results, as is notMovedToTrash.
inline constexpr Text leftChanged = "Left in place, changed since they were made: ";
inline constexpr Text notMovedToTrash = "Could not move to Trash: ";

// Page editor
inline constexpr Text editorHeadline = "A new order.";
inline constexpr Text editorLine = "Move, turn or remove pages. Save as a new PDF.";
inline constexpr Text previousPages = "Previous pages";
inline constexpr Text nextPages = "Next pages";
inline constexpr Text saveFolder = "Save folder";
inline constexpr Text saveNewPdf = "Save a new PDF";
inline constexpr Text previewUnavailable = "Preview unavailable. The source page is preserved.";

// Settings
inline constexpr Text general = "General";
inline constexpr Text launchAtLogin = "Launch at login";
inline constexpr Text enable = "Enable";
inline constexpr Text disable = "Disable";
// Starts with a period because the settings screen appends it right after the raw login status,
// giving "Status: enabled. Your desktop may ask you to allow the login item."
inline constexpr Text loginNote = ". Your desktop may ask you to allow the login item.";
inline constexpr Text shortcuts = "Shortcuts";
inline constexpr Text globalShortcut = "Global shortcut";
// Shown beside the shortcut choice, whose items are the single letters that complete the
// combination.
inline constexpr Text shortcutModifiers = "Ctrl+Alt+";
inline constexpr Text checkingRegistration = "Checking registration\u2026";
inline constexpr Text gestureTitle = "Shift + right-click";
inline constexpr Text gestureSubtitle = "Experimental \u00B7 file manager only";
inline constexpr Text off = "Off";
inline constexpr Text filePlacement = "File placement";
inline constexpr Text placementNote = "The wheel surrounds the selected file when Accessibility can locate its icon or "
                                      "row. Otherwise it centers on your pointer.";
inline constexpr Text anchoringAllowed = "File anchoring allowed";
inline constexpr Text allowAnchoring = "Allow file anchoring\u2026";
inline constexpr Text permissions = "Permissions";
inline constexpr Text permissionsNote = "File manager access is requested only when you use the file manager "
                                        "selection. File choosing and dropping work without it.";
inline constexpr Text desktopSettings = "Desktop Settings";
inline constexpr Text automationRow = "File manager selection";
inline constexpr Text inputMonitoringRow = "Optional gesture";
inline constexpr Text accessibilityRow = "Not required for the primary shortcut";
inline constexpr Text conversion = "Conversion";
inline constexpr Text conversionNote =
    "Outputs are saved beside each original by default. Existing files are never overwritten. JPEG fills "
    "transparency with white. Image output omits EXIF and GPS metadata. Conversion limits: 256 MB per file, 500 "
    "pages per PDF, 100 inputs. Batch jobs run one at a time.";
inline constexpr Text privacy = "Privacy";
inline constexpr Text privacyNote =
    "No accounts, analytics, uploads, or network conversion. Temporary files are created in a private folder at the "
    "output location and removed on success, cancellation, or handled error. Forced termination can leave a hidden "
    ".sorvane folder.";
inline constexpr Text about = "About";
inline constexpr Text tagline = "Every file, one gesture.";
inline constexpr Text version = "0.1.0 \u00B7 Linux";
inline constexpr Text builtWith = "Built with Qt 6, MuPDF, libvips, Tesseract, Pango and Cairo";

// Every text above, for the check that no text of another desktop is left.
std::span<const Text> all();

// The text as a QString.
inline QString q(Text text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace sorvane::app::texts
