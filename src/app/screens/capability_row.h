#pragma once

#include "app/models/file_capability.h"

#include <QAbstractButton>

namespace sorvane::app {

// One row of the catalog: a badge with the extension, the title, the summary (or what is
// missing), and a chevron when it can be chosen or an information glyph when not.
class CapabilityRow : public QAbstractButton {
    Q_OBJECT

public:
    CapabilityRow(const FileCapability& capability, QWidget* parent);

    const FileCapability& capability() const { return capability_; }
    // The second line: the summary when available, else the requirement.
    QString line() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    FileCapability capability_;
    bool hovered_ = false;
};

} // namespace sorvane::app
