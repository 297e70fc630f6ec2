// converter-sim: serves the simulated converter over a pseudo-terminal for manual runs.
//
// Prints the device path of the terminal's slave side, then serves until interrupted.
// Options: --version N (firmware version byte), --rate F (frames per second, 0 = as fast
// as possible), --o2 T (O2 sensor type 0..3), --seed S.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/converter-sim/ConverterSim.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

int Usage() {
    std::fprintf(stderr,
                 "usage: converter-sim [--version N] [--rate F] [--o2 0..3] [--seed S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int version = 23;
    double rate = 100;
    int o2 = 0;
    unsigned long seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* v = argv[++i];
        if (a == "--version") version = std::atoi(v);
        else if (a == "--rate") rate = std::atof(v);
        else if (a == "--o2") o2 = std::atoi(v);
        else if (a == "--seed") seed = std::strtoul(v, nullptr, 10);
        else return Usage();
    }
    if (version < 0 || version > 255 || o2 < 0 || o2 > 3 || rate < 0) return Usage();

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("converter-sim: pseudo-terminal");
        return 1;
    }
    const char* path = ptsname(master);
    if (!path) {
        std::perror("converter-sim: ptsname");
        return 1;
    }
    // Keep a slave open ourselves: the master then never reports a hang-up between
    // clients, and the line can be made raw (8-bit clean, no echo) before anyone opens it.
    int slave = open(path, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("converter-sim: open slave");
        return 1;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tcsetattr(slave, TCSANOW, &tio);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    auto converter = sim::ConverterSim::OverFd(master);
    converter->SetVersion(static_cast<uint8_t>(version));
    converter->SetFrameRate(rate);
    converter->SetO2SensorType(o2);
    converter->SetSeed(static_cast<uint32_t>(seed));
    converter->Start();
    std::printf("%s\n", path);
    std::fflush(stdout);
    while (!gStop) pause();
    converter->Stop();
    close(slave);
    return 0;
}
