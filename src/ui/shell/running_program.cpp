#include "shell/running_program.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStandardPaths>

namespace shibei::ui {

namespace {

// An address is a line; nothing a later start sends is read past this.
constexpr qint64 LineLimit = 64 * 1024;
// How long a later start waits for the running program at each step.
constexpr int WaitMs = 3000;
constexpr char TakenByte = '1';

} // namespace

QString runningProgramName() {
    const QByteArray folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256);
    return QStringLiteral("shibei-") + QString::fromLatin1(digest.toHex().left(16));
}

bool handOver(const QString& name, const QString& address) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(WaitMs)) {
        return false;
    }
    socket.write(address.toUtf8().left(LineLimit - 1) + '\n');
    if (!socket.waitForBytesWritten(WaitMs)) {
        return false;
    }
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(WaitMs)) {
            return false;
        }
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == TakenByte;
}

RunningProgram::RunningProgram(QObject* parent) : QObject(parent) {
    // Only this user may hand addresses over.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &RunningProgram::onConnection);
}

bool RunningProgram::listen(const QString& name) {
    if (m_server.listen(name)) {
        return true;
    }
    if (m_server.serverError() != QAbstractSocket::AddressInUseError) {
        return false;
    }
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

void RunningProgram::onConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Owned by the server until deleted here, after its line or when it goes.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= LineLimit) {
                    socket->abort();
                }
                return;
            }
            const QByteArray line = socket->readLine(LineLimit).trimmed();
            socket->putChar(TakenByte);
            socket->flush();
            socket->disconnectFromServer();
            emit addressHandedOver(QString::fromUtf8(line));
        });
    }
}

} // namespace shibei::ui
