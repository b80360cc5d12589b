#pragma once

#include "core/bridge/file_chooser_service.h"

namespace sorvane {

// Modeless Qt file and folder choosers.
class QtFileChooserService : public FileChooserService {
public:
    void chooseFiles(FilesCompletion completion) override;
    void chooseFolder(FolderCompletion completion) override;
};

} // namespace sorvane
