// Starts a player and waits to be killed: tst_mpvplayer kills this process
// and watches mpv end by itself.
#include "mpvplayer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    MpvPlayer player;
    PlayerOptions options;
    options.videoOutput = QStringLiteral("null");
    player.start(options);
    std::printf("mpv %lld\n", static_cast<long long>(player.pid()));
    std::fflush(stdout);
    return app.exec();
}
