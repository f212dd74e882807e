/*
 * Parses the command line and hands the options to a player, whose run result becomes the exit
 * status; a parse error exits with 2 before a player exists.
 */
#include <cstdio>

#include "Player.h"
#include "PlayerOptions.h"

int main(int argc, char** argv) {
    PlayerOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "whirligo-player: %s\n%s", error.c_str(), PlayerOptions::usage().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", PlayerOptions::usage().c_str());
        return 0;
    }
    Player player(std::move(options));
    return player.run();
}
