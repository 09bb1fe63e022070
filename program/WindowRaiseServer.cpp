#include "program/WindowRaiseServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include <wx/socket.h>

#include "app/InstanceRaiseRequest.h"

WindowRaiseServer::WindowRaiseServer(const std::string& socketPath, std::function<void()> raise)
    : m_raise(std::move(raise)) {
    unlink(socketPath.c_str());
    wxUNIXaddress address;
    address.Filename(wxString::FromUTF8(socketPath));
    m_server = new wxSocketServer(address, wxSOCKET_NOWAIT);
    if (!m_server->IsOk()) return;
    // A program started from this one (the web browser) must not keep the socket open.
    fcntl(m_server->GetSocket(), F_SETFD, FD_CLOEXEC);
    m_server->SetEventHandler(*this);
    m_server->SetNotify(wxSOCKET_CONNECTION_FLAG);
    m_server->Notify(true);
    Bind(wxEVT_SOCKET, &WindowRaiseServer::OnConnection, this);
}

WindowRaiseServer::~WindowRaiseServer() {
    if (m_server) m_server->Destroy();
}

bool WindowRaiseServer::Listening() const { return m_server && m_server->IsOk(); }

void WindowRaiseServer::OnConnection(wxSocketEvent&) {
    wxSocketBase* client = m_server->Accept(false);
    if (!client) return;
    m_raise();
    client->Write(kRaisedReply, std::strlen(kRaisedReply));
    client->Destroy();
}
