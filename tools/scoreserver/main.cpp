// The local score server for the demo: serves the score protocol on the
// loopback address until interrupted.
//
//   scoreserver [--settings <settings.xml>] [--port <n>] [--address-file <file>]
//
// The cipher key is the "encryptionkey" of the game's settings file
// (default "assets/settings.xml"). With --address-file the server's URL is
// written to that file, which is how "hiscoreserver.txt" beside the game
// points the game at it.

#include "core/platform/xmlnode.h"
#include "tools/scoreserver/scoreserver.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <signal.h>
#include <sstream>
#include <string>

namespace {

std::string ReadKey(const std::string& settingsPath)
{
    std::ifstream in(settingsPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string data = text.str();
    TXmlNode root;
    root.ParseString(data.data(), data.size());
    const TXmlNode* settings = root.FindChild("settings");
    const TXmlNode* key = settings ? settings->FindChild("encryptionkey") : nullptr;
    return key ? key->GetText().CStr() : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    std::string settings = "assets/settings.xml";
    std::string addressFile;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--settings")
            settings = argv[i + 1];
        else if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--address-file")
            addressFile = argv[i + 1];
    }
    const std::string key = ReadKey(settings);
    if (key.empty()) {
        std::fprintf(stderr, "scoreserver: no encryptionkey in %s\n", settings.c_str());
        return 1;
    }
    // The server's threads inherit the blocked signals, so an interruption
    // reaches this thread's sigwait alone.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    TScoreServer server(key);
    if (!server.Start(port)) {
        std::fprintf(stderr, "scoreserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    if (!addressFile.empty()) {
        std::ofstream out(addressFile, std::ios::trunc);
        out << server.GetUrl() << "\n";
    }
    std::printf("Score server at %s\n", server.GetUrl().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
