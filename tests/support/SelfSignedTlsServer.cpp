/*
 * Offers TLS on a loopback port with a self-signed certificate and counts the connections it
 * accepts. The constructor prepares the certificate, the socket and the port before it starts the
 * thread, and starts none if a step fails. Run then takes one connection at a time through
 * handshake and close, without reading a request.
 */
#include "tests/support/SelfSignedTlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "tests/support/LoopbackListener.h"

namespace {

// Also bounds how long an idle Run takes to notice m_stop, and so how long the destructor waits.
const int kPollMs = 100;

// A key and a certificate for 127.0.0.1 that names itself as its issuer.
bool UseSelfSignedCertificate(SSL_CTX* context) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    bool made = key && certificate;
    if (made) {
        // X.509 versions count from zero, so 2 means version 3.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour ago until a day from now, so a slightly different clock does not
        // matter.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        made = X509_sign(certificate, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(context, certificate) == 1 &&
               SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    // The context holds its own references to both, and the free functions accept null.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return made;
}

}  // namespace

SelfSignedTlsServer::SelfSignedTlsServer() : m_context(SSL_CTX_new(TLS_server_method())) {
    if (!m_context || !UseSelfSignedCertificate(m_context)) return;
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0, so the system picks a free one and getsockname reads it back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 8) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&SelfSignedTlsServer::Run, this);
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
    m_stop = true;
    // The thread must end before the socket and the context it uses are released.
    if (m_thread.joinable()) m_thread.join();
    if (m_socket >= 0) close(m_socket);
    SSL_CTX_free(m_context);
}

std::string SelfSignedTlsServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

void SelfSignedTlsServer::Run() {
    while (!m_stop) {
        pollfd waiting{m_socket, POLLIN, 0};
        if (poll(&waiting, 1, kPollMs) <= 0) continue;
        const int connection = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // Counted before the handshake, so a client that refuses the certificate counts too.
        ++m_connections;
        LimitSocketWaits(connection);
        SSL* session = SSL_new(m_context);
        SSL_set_fd(session, connection);
        // A client that verifies certificates ends the handshake with an alert.
        if (SSL_accept(session) == 1) SSL_shutdown(session);
        // SSL_free leaves a descriptor given through SSL_set_fd open, hence the separate close.
        SSL_free(session);
        close(connection);
    }
}
