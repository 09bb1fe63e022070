#include "program/WindowRaiseServer.h"

#include <unistd.h>

#include <cstring>
#include <utility>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include "app/InstanceRaiseRequest.h"

// GIO's socket service rather than the toolkit's sockets: GIO is loaded with the window
// anyway, and the toolkit's network library was mapped for this one socket alone.
WindowRaiseServer::WindowRaiseServer(const std::string& socketPath, std::function<void()> raise)
    : m_raise(std::move(raise)), m_service(g_socket_service_new()) {
    unlink(socketPath.c_str());
    // Sockets GIO makes are closed on exec: a program started from this one (the web
    // browser) does not keep the socket open.
    GSocketAddress* address = g_unix_socket_address_new(socketPath.c_str());
    m_listening = g_socket_listener_add_address(G_SOCKET_LISTENER(m_service), address, G_SOCKET_TYPE_STREAM,
                                                G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr);
    g_object_unref(address);
    if (!m_listening) return;
    g_signal_connect(m_service, "incoming", G_CALLBACK(&WindowRaiseServer::OnIncoming), this);
    g_socket_service_start(m_service);
}

WindowRaiseServer::~WindowRaiseServer() {
    g_socket_service_stop(m_service);
    g_socket_listener_close(G_SOCKET_LISTENER(m_service));
    g_signal_handlers_disconnect_by_data(m_service, this);
    g_object_unref(m_service);
}

int WindowRaiseServer::OnIncoming(GSocketService*, GSocketConnection* connection, GObject*, void* self) {
    static_cast<WindowRaiseServer*>(self)->m_raise();
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, kRaisedReply, std::strlen(kRaisedReply), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
}
