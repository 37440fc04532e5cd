// One running program per user and title: the first start listens on a local
// socket named after its window title; a later start finds it, asks it to
// restore and raise its window, and ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace vp {

class SingleInstance : public QObject {
  public:
    // `title` names the instance (with the user id, so users do not meet).
    explicit SingleInstance(const QString& title, QObject* parent = nullptr);

    // True when another instance answered; it has been asked to show itself.
    bool activateRunningInstance(int timeoutMs = 1000);

    // Becomes the running instance: `activate` runs whenever a later start
    // asks. False when the socket cannot be created.
    bool listen(std::function<void()> activate);

    const QString& serverName() const { return name_; }

  private:
    QString name_;
    QLocalServer server_;
    std::function<void()> activate_;
};

}  // namespace vp
