// A stand-in for a file manager in end-to-end tests: a window whose WM_CLASS is "Thunar" that
// lists the files given on its command line, all selected, answers the copy key (Ctrl+C) with
// their URIs the way GTK file managers do (text/uri-list, x-special/gnome-copied-files and plain
// text), and logs every pointer press and copy to a file, one line each. With
// FAKE_FILE_MANAGER_ANSWER_DELAY_MS set, it answers the copy key that much later, as a busy file
// manager does.
// Usage: fake_file_manager LOG FILE...

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class Log {
public:
    explicit Log(const QString& path) : file_(path)
    {
        file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    void write(const QString& line)
    {
        file_.write(line.toUtf8() + '\n');
        file_.flush();
    }

private:
    QFile file_;
};

class FileList : public QListWidget {
public:
    FileList(Log& log, QStringList files) : log_(log), files_(std::move(files))
    {
        // Icons with their names below, as file managers show a folder.
        setViewMode(QListView::IconMode);
        setIconSize(QSize(48, 48));
        setGridSize(QSize(120, 90));
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (const QString& file : files_)
            addItem(
                new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), QUrl::fromLocalFile(file).fileName()));
        selectAll();
        viewport()->installEventFilter(this);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            int delay = qEnvironmentVariableIntValue("FAKE_FILE_MANAGER_ANSWER_DELAY_MS");
            if (delay > 0)
                QTimer::singleShot(delay, this, [this] { copySelection(); });
            else
                copySelection();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* press = static_cast<QMouseEvent*>(event);
            QPoint global = press->globalPosition().toPoint();
            log_.write(
                QStringLiteral("press %1 %2 %3 %4")
                    .arg(int(press->button()))
                    .arg(global.x())
                    .arg(global.y())
                    .arg(press->modifiers() & Qt::ShiftModifier ? QStringLiteral("shift") : QStringLiteral("-")));
            // Keep every file selected whatever the click, as the tests expect.
            return true;
        }
        return QListWidget::eventFilter(watched, event);
    }

private:
    void copySelection()
    {
        QByteArray uris;
        QByteArray gnome("copy");
        QString text;
        for (const QString& file : files_) {
            QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
            uris += uri + "\r\n";
            gnome += '\n' + uri;
            text += file + QLatin1Char('\n');
        }
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("text/uri-list"), uris);
        mime->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
        mime->setText(text);
        QGuiApplication::clipboard()->setMimeData(mime);
        log_.write(QStringLiteral("copy"));
    }

    Log& log_;
    QStringList files_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // WM_CLASS takes its class name from the application name.
    QApplication::setApplicationName(QStringLiteral("Thunar"));
    QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: fake_file_manager LOG FILE...\n", stderr);
        return 2;
    }
    Log log(arguments.at(1));
    FileList list(log, arguments.mid(2));
    list.setWindowTitle(QStringLiteral("Files"));
    list.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    list.show();
    list.activateWindow();
    log.write(QStringLiteral("ready"));
    return QApplication::exec();
}
