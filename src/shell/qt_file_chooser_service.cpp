/*
 * Opens Qt file dialogs without blocking the caller. Each chooser creates a parentless dialog that
 * deletes itself on close. It reports the outcome once to the completion from the dialog's
 * finished signal, with std::nullopt when the dialog is cancelled.
 */
#include "shell/qt_file_chooser_service.h"

#include <QFileDialog>

namespace sorvane {

void QtFileChooserService::chooseFiles(FilesCompletion completion)
{
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Choose files"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // With the dialog as the connection's context, the connection goes away when the dialog is
    // deleted. The completion is copied into the lambda so it outlives this call.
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
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Choose a folder"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        QStringList chosen = dialog->selectedFiles();
        // An accepted dialog with no selection still counts as no choice.
        if (result != QDialog::Accepted || chosen.isEmpty()) {
            completion(std::nullopt);
            return;
        }
        completion(std::filesystem::path(chosen.front().toStdString()));
    });
    dialog->open();
}

} // namespace sorvane
