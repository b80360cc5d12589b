#pragma once

#include "app/widgets/text_role.h"

#include <QFontMetricsF>
#include <QWidget>

namespace sorvane::app {

// A file name cut to the width in its middle, keeping its extension whole ("Relatório.f…al.png"),
// so that the cut never reads as one more dot of the name; a name without an extension is cut
// in its middle too.
QString elideFileName(const QString& name, const QFontMetricsF& metrics, double width);

// One line of text, cut with an ellipsis when it does not fit; the full text is its tooltip then.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, TextRole role, QWidget* parent, QPalette::ColorRole color = QPalette::WindowText,
                Qt::Alignment alignment = Qt::AlignLeft);

    QString text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString text_;
    Qt::Alignment alignment_;
};

} // namespace sorvane::app
