#pragma once

// One Open of any transfer client (CHTTP, CHTTPS, CFTP) the way the engine
// makes it, for the engine's tests. Header only: it needs the engine, which the
// other test folders do not link.
#include "engine/net/GenericProtocol.h"
#include "support/ScriptedServer.h"

#include <QByteArray>
#include <QString>

namespace quarn::test {

// A request as the tests make it: no proxy, the whole file, and waits of 5 s,
// so a server that stays silent fails a test soon.
inline OPEN_REQUEST TestRequest()
{
    OPEN_REQUEST request;
    request.Timeout = 5;
    return request;
}

// Opens url with the rest of request. The data that follows is read from the
// client as the engine reads it.
inline OPEN_RESULT OpenURL(CGenericProtocol &client, const QString &url, OPEN_REQUEST request = TestRequest())
{
    request.URL = url;
    return client.Open(request);
}

// path on the scripted server in the client's own scheme (https names the
// host "localhost", as the test certificates do).
inline QString ScriptedURL(const CGenericProtocol &client, const ScriptedServer &server, const QString &path)
{
    switch (client.GetProtocolKind()) {
    case PROTOCOL_KIND_FTP:
        return QStringLiteral("ftp://127.0.0.1:%1%2").arg(server.Port()).arg(path);
    case PROTOCOL_KIND_HTTPS:
        return QStringLiteral("https://localhost:%1%2").arg(server.Port()).arg(path);
    default:
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.Port()).arg(path);
    }
}

// One Open against a scripted reply: the server runs its script for the
// connection and stays up for the reads that follow; what the client sent is
// in server.Received().
inline OPEN_RESULT OpenScripted(CGenericProtocol &client, const ScriptedServer &server, const QString &path,
                                const OPEN_REQUEST &request = TestRequest())
{
    return OpenURL(client, ScriptedURL(client, server, path), request);
}

// A script that reads a request, sends answer and waits for the client to
// hang up.
inline ScriptedServer::Script Answering(const QByteArray &answer)
{
    return [answer](ScriptedServer::Connection &connection) {
        connection.ReadRequest();
        connection.Send(answer);
        connection.WaitForPeerClose();
    };
}

} // namespace quarn::test
