#include "single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalSocket>

namespace vp {
namespace {

constexpr char kActivateRequest[] = "activate\n";

}  // namespace

SingleInstance::SingleInstance(const QString& title, QObject* parent) : QObject(parent) {
    // Socket names are file names: the title is hashed so that blanks and
    // marks in it do not matter.
    const QByteArray hash =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    name_ = QStringLiteral("voiceparlex-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

bool SingleInstance::activateRunningInstance(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(kActivateRequest);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void()> activate) {
    activate_ = std::move(activate);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name_)) {
        // A socket left by an instance that crashed: nobody answered on it
        // (activateRunningInstance came first), so it is stale.
        QLocalServer::removeServer(name_);
        if (!server_.listen(name_)) {
            return false;
        }
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate") && activate_) {
                    activate_();
                }
            });
        }
    });
    return true;
}

}  // namespace vp
