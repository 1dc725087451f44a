#include "framework/qt/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include "base/panic.h"
#include "platform/paths.h"

namespace trevani::fw::qt {
namespace {

// Per user: in the user's runtime folder, else the temp folder with the uid.
QString socket_path(const std::string& identifier) {
  QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  QString id = QString::fromStdString(identifier);
  if (!runtime.isEmpty() && runtime.startsWith('/'))
    return QString::fromLocal8Bit(runtime) + "/" + id + ".instance";
  return QDir::tempPath() + "/" + id + "-" + QString::number(getuid()) + ".instance";
}

QByteArray hand_over_message() {
  QJsonObject message;
  message["args"] = QJsonArray();  // the program reads no command line
  auto cwd = platform::current_dir();
  message["cwd"] = QString::fromStdString(cwd ? *cwd : std::string());
  return QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n";
}

}  // namespace

Result<bool> SingleInstance::claim(const std::string& identifier, Callback callback) {
  QString path = socket_path(identifier);
  QLocalSocket probe;
  probe.connectToServer(path);
  if (probe.waitForConnected(500)) {
    probe.write(hand_over_message());
    probe.waitForBytesWritten(1000);
    probe.disconnectFromServer();
    return false;
  }
  callback_ = std::move(callback);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(path);  // a leftover of a copy that crashed
  if (!server_->listen(path)) return fail("single instance: " + server_->errorString().toStdString());
  connect(server_, &QLocalServer::newConnection, this, [this] { accept_one(); });
  return true;
}

void SingleInstance::accept_one() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      QJsonObject message = QJsonDocument::fromJson(socket->readLine(64 * 1024)).object();
      std::vector<std::string> args;
      for (const auto& arg : message["args"].toArray()) args.push_back(arg.toString().toStdString());
      std::string cwd = message["cwd"].toString().toStdString();
      if (callback_) run_or_exit_on_panic([&] { callback_(std::move(args), std::move(cwd)); });
    });
  }
}

void SingleInstance::release() {
  if (server_) server_->close();
}

}  // namespace trevani::fw::qt
