#pragma once

#include <QWidget>

class QLineEdit;

namespace sorvane::app {

// The box below the wheel's centre: the selection's name and a detail line, or, while searching,
// the search field.
class WheelNameBox : public QWidget {
    Q_OBJECT

public:
    explicit WheelNameBox(QWidget* parent);

    QLineEdit* searchField() const { return field_; }
    QString title() const { return title_; }
    QString detail() const { return detail_; }
    // The title as drawn: a long file name cut in its middle, its extension kept.
    QString shownTitle() const;
    void setTexts(const QString& title, const QString& detail);
    void setSearching(bool searching);
    // Shows the detail line under the search field (for "No matching action").
    void setLineWhileSearching(bool show);
    void setColors(const QColor& fill, const QColor& edge, const QColor& foreground, const QColor& secondary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont titleFont();
    void placeField();

    QLineEdit* field_;
    bool showLineWhileSearching_ = false;
    QString title_;
    QString detail_;
    QColor fill_, edge_, foreground_, secondary_;
};

} // namespace sorvane::app
