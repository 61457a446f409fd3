// The fake cloud server in store mode, for trying the application by hand:
//   scripts/fake-cloud-server [--port N] [--state FILE] [--plain]
// then start quorvane with QUORVANE_SYNC_SERVER_URL set to the printed address.
// With --state the server keeps its data in FILE (a snapshot) and FILE.log (a
// journal of the requests since, synced before each answer) and finds it
// again after a kill; without it, or with a missing file, it starts empty, as
// a server that lost its data.
#include "support/fake_cloud_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Fake Quorvane cloud server (store mode) on 127.0.0.1");
    parser.addHelpOption();
    const QCommandLineOption portOption("port", "Port to listen on (default: any free port).", "port", "0");
    parser.addOption(portOption);
    const QCommandLineOption stateOption("state", "Keep the stored data in this file across restarts.",
                                         "file");
    parser.addOption(stateOption);
    const QCommandLineOption plainOption(
        "plain", "Only keep what arrives and answer pulls from it: no newest-edit rule, no refused pushes.");
    parser.addOption(plainOption);
    parser.process(app);

    using quorvane::test::FakeCloudServer;
    FakeCloudServer server(FakeCloudServer::Mode::store, quint16(parser.value(portOption).toUInt()));
    QTextStream out(stdout);
    if (server.port() == 0) {
        out << "Could not listen on 127.0.0.1:" << parser.value(portOption) << Qt::endl;
        return 1;
    }
    const QString state = parser.value(stateOption);
    if (state.isEmpty() || !QFileInfo::exists(state)) server.startNewHistory();
    QString error;
    if (!state.isEmpty() && !server.keepStateIn(state, &error)) {
        out << "Could not read " << state << ": " << error << Qt::endl;
        return 1;
    }
    server.setPlain(parser.isSet(plainOption));
    server.setRecording(false);
    server.onRequest = [&out](const FakeCloudServer::Request& request) {
        // A test tool: codes are logged so a person can follow each business.
        const QByteArray code = request.header("X-Quorvane-Sync-Code");
        out << request.method << ' ' << request.fullPath << (code.isEmpty() ? "" : " code=" + code)
            << " bytes=" << request.body.size() << Qt::endl;
    };
    out << server.baseUrl() << Qt::endl;
    return app.exec();
}
