/*
 * Builds the COM port names shown to the operator from zero-based port indices. List entries run
 * from "COM1:" to "COM60:", and device names change form from index 9 onwards.
 */
#include "serial/serial_port.h"

namespace velox {

std::vector<std::string> serialPortListEntries() {
    std::vector<std::string> entries;
    for (int i = 0; i < kSerialPortCount; ++i) entries.push_back("COM" + std::to_string(i + 1) + ":");
    return entries;
}

std::string serialDeviceName(int portIndex) {
    const std::string number = std::to_string(portIndex + 1);
    return portIndex < 9 ? "COM" + number + ":" : "\\\\.\\COM" + number;
}

}  // namespace velox
