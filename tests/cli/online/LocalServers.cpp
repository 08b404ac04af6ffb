/*
 * Runs a Python HTTPS server and a Python CONNECT proxy as child processes, each for the lifetime
 * of one object. A constructor starts its script, then polls a file for the port the script
 * listens on; a failed start is recorded as a test failure and leaves the port at 0. The
 * destructor ends the child. The requests and tunnels seen are read from the scripts' log files
 * anew on each call.
 */
#include "tests/cli/online/LocalServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A file that is not there or cannot be opened gives an empty list, the same as an empty log.
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

pid_t Start(const std::vector<std::string>& args)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit ends the child at once, without running the exit
        // handlers or flushing the output buffers it copied from the test process.
        _exit(127);
    }
    return child;
}

// The port the script wrote once it listens; 0 when it did not within 10 s.
int AwaitPort(const std::string& portFile, pid_t child)
{
    // 1000 tries with 10 ms between them make the 10 seconds.
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(portFile);
        int port = 0;
        if (in >> port && port > 0) return port;
        int status = 0;
        // A script that has already ended will not write a port, so the wait stops early.
        if (waitpid(child, &status, WNOHANG) == child) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

void Stop(pid_t child)
{
    // kill with -1, which a failed fork returns, or with 0 would signal many processes instead of
    // one.
    if (child <= 0) return;
    kill(child, SIGTERM);
    int status = 0;
    // Waits until the child is gone, which also keeps it from staying behind as a zombie.
    waitpid(child, &status, 0);
}

}  // namespace

LocalHttpsServer::LocalHttpsServer(const std::string& folder) : m_folder(folder), m_root(folder + "/www")
{
    std::filesystem::create_directories(m_root);
    std::filesystem::create_directories(folder + "/tls");
    const std::string tls = "bash " CORVANE_ONLINE_SCRIPTS "/make_tls.sh '" + folder + "/tls'";
    // The server is given the certificate and key by path, so they have to be made before it
    // starts.
    EXPECT_EQ(std::system(tls.c_str()), 0) << "openssl could not make the test CA";
    m_pid = Start({"python3", CORVANE_ONLINE_SCRIPTS "/https_server.py", m_root, folder + "/tls/server.pem",
                   folder + "/tls/server.key", folder + "/https.port", folder + "/https.log"});
    m_port = AwaitPort(folder + "/https.port", m_pid);
    EXPECT_GT(m_port, 0) << "the test HTTPS server did not start";
}

LocalHttpsServer::~LocalHttpsServer()
{
    Stop(m_pid);
}

std::string LocalHttpsServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> LocalHttpsServer::Requests() const
{
    return Lines(m_folder + "/https.log");
}

LocalConnectProxy::LocalConnectProxy(const std::string& folder) : m_folder(folder)
{
    std::filesystem::create_directories(folder);
    m_pid = Start({"python3", CORVANE_ONLINE_SCRIPTS "/connect_proxy.py", folder + "/proxy.port", folder + "/proxy.log"});
    m_port = AwaitPort(folder + "/proxy.port", m_pid);
    EXPECT_GT(m_port, 0) << "the test proxy did not start";
}

LocalConnectProxy::~LocalConnectProxy()
{
    Stop(m_pid);
}

std::vector<std::string> LocalConnectProxy::Tunnels() const
{
    return Lines(m_folder + "/proxy.log");
}
