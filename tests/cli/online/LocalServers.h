#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// A static HTTPS server on 127.0.0.1 (online/https_server.py) with a
// certificate authority made for it, started by the constructor and
// stopped by the destructor. It serves the files of `Root()`; a file
// behaviour.json there makes paths misbehave (see the script).
class LocalHttpsServer {
public:
    explicit LocalHttpsServer(const std::string& folder);
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    const std::string& Root() const { return m_root; }
    std::string CaFile() const { return m_folder + "/tls/ca.pem"; }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    // One JSON line per request the server received.
    std::vector<std::string> Requests() const;

private:
    std::string m_folder, m_root;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A CONNECT proxy on 127.0.0.1 (online/connect_proxy.py): each tunnel it
// opened is a line "CONNECT host:port".
class LocalConnectProxy {
public:
    explicit LocalConnectProxy(const std::string& folder);
    ~LocalConnectProxy();
    LocalConnectProxy(const LocalConnectProxy&) = delete;
    LocalConnectProxy& operator=(const LocalConnectProxy&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Tunnels() const;

private:
    std::string m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};
