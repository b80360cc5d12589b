/*
 * Opens Qt file dialogs for choosing files or one folder and reports the outcome to the completion
 * callback when the dialog finishes. makeDialog applies the placement's parent and start folder;
 * each choose method then sets a file mode, connects finished and opens the dialog without
 * blocking.
 */
#include "shell/windows/qt_file_chooser_service.h"

#include <QFileDialog>

namespace sorvane {

QFileDialog* QtFileChooserService::makeDialog(const QString& title) const
{
    QWidget* parent = placement_.parent ? placement_.parent() : nullptr;
    auto* dialog = new QFileDialog(parent, title);
    // Closing deletes the dialog, and with it the finished lambda, which uses the dialog as its
    // context.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (placement_.startFolder) {
        std::error_code error;
        // A start folder that is absent or not a directory is ignored; the error_code overload
        // keeps is_directory from throwing.
        if (auto folder = placement_.startFolder(); folder && std::filesystem::is_directory(*folder, error))
            dialog->setDirectory(QString::fromStdString(folder->string()));
    }
    return dialog;
}

void QtFileChooserService::chooseFiles(FilesCompletion completion)
{
    QFileDialog* dialog = makeDialog(QStringLiteral("Choose files"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        if (result != QDialog::Accepted) {
            completion(std::nullopt);
            return;
        }
        std::vector<std::filesystem::path> files;
        for (const QString& file : dialog->selectedFiles())
            files.emplace_back(file.toStdString());
        completion(std::move(files));
    });
    dialog->open();
}

void QtFileChooserService::chooseFolder(FolderCompletion completion)
{
    QFileDialog* dialog = makeDialog(QStringLiteral("Choose a folder"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        QStringList chosen = dialog->selectedFiles();
        // An accepted dialog with an empty selection also reports nullopt; otherwise only the
        // first selected path is passed on.
        if (result != QDialog::Accepted || chosen.isEmpty()) {
            completion(std::nullopt);
            return;
        }
        completion(std::filesystem::path(chosen.front().toStdString()));
    });
    dialog->open();
}

} // namespace sorvane
