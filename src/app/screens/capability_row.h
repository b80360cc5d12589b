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
    bool hasHeightForWidth() const override { return true; }
    // Tall enough for the title and the whole second line, wrapped at this width.
    int heightForWidth(int width) const override;
    // The rectangle the second line is wrapped in, for a row of this width.
    QRectF lineRect(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FileCapability capability_;
    bool hovered_ = false;
};

} // namespace sorvane::app
