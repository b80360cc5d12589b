// A notification server and a file manager's D-Bus service for the end-to-end tests, on the
// private session bus of x_session.sh: org.freedesktop.Notifications writes each notification it
// is asked to show to the log, and org.freedesktop.FileManager1 each ShowItems request. A click
// on a notification's button is made on cue: the method Click(id, key) of
// org.sorvane.tests.Clicks on /Clicks emits the server's ActionInvoked signal, as a server does
// when its button is clicked, then NotificationClosed.
// Log lines (tab-separated, a line feed in a text written as \n):
//   ready
//   notify ID APP SUMMARY BODY ACTIONS(joined by |) TIMEOUT
//   show URI...
// Usage: notification_server LOG

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

QFile* logFile = nullptr;

void writeLine(const QStringList& fields)
{
    QString line = fields.join(QLatin1Char('\t'));
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    logFile->write(line.toUtf8() + '\n');
    logFile->flush();
}

const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public Q_SLOTS:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int timeout)
    {
        const uint id = ++last_;
        writeLine({QStringLiteral("notify"), QString::number(id), app, summary, body, actions.join(QLatin1Char('|')),
                   QString::number(timeout)});
        return id;
    }
    void CloseNotification(uint) {}
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("sorvane tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notification_server");
    }

private:
    uint last_ = 0;
};

class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { writeLine(QStringList{QStringLiteral("show")} + uris); }
    void ShowFolders(const QStringList& uris, const QString&) { writeLine(QStringList{QStringLiteral("show")} + uris); }
};

class Clicks : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.sorvane.tests.Clicks")

public Q_SLOTS:
    void Click(uint id, const QString& key)
    {
        QDBusMessage invoked =
            QDBusMessage::createSignal(notificationsPath, notificationsInterface, QStringLiteral("ActionInvoked"));
        invoked.setArguments({id, key});
        QDBusConnection::sessionBus().send(invoked);
        QDBusMessage closed =
            QDBusMessage::createSignal(notificationsPath, notificationsInterface, QStringLiteral("NotificationClosed"));
        closed.setArguments({id, 2u});
        QDBusConnection::sessionBus().send(closed);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: notification_server LOG\n", stderr);
        return 2;
    }
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    logFile = &log;
    Notifications notifications;
    FileManager fileManager;
    Clicks clicks;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(notificationsPath, &notifications, QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/Clicks"), &clicks, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
        std::fprintf(stderr, "notification_server: cannot register: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    writeLine({QStringLiteral("ready")});
    return QCoreApplication::exec();
}

#include "notification_server.moc"
