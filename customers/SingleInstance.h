#pragma once

// One copy of the program per title and user: the first copy listens on a local socket named
// after both; a second copy that reaches it asks it to bring its main window forward and ends.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace pravel {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& title, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy with this title runs and was asked to come forward.
    bool RaiseRunningInstance();
    // Makes this copy the one the next copies find; false when that is impossible.
    bool Listen();
    bool Listening() const { return server_.isListening(); }

    // The socket of a title: in XDG_RUNTIME_DIR when there is one, else in TEMP.
    static QString ServerName(const QString& title);

signals:
    void raiseRequested();

private:
    void onConnection();

    QString name_;
    QLocalServer server_;
};

}  // namespace pravel
