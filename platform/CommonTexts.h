// Texts shared by several parts of the program, defined once.
#pragma once

namespace texts {

// Log chart series titles.
inline constexpr const char* kSeriesO2 = "O2";
inline constexpr const char* kSeriesCorr = "Corr";
inline constexpr const char* kSeriesIat = "IAT";
inline constexpr const char* kSeriesEct = "ECT";
inline constexpr const char* kSeriesO2Smoothed = "O2SM";
inline constexpr const char* kSeriesLogCorr = "LogCorr";
// Caption of the legend button that shows or hides the point markers of all series.
inline constexpr const char* kMarkersButton = "*****";

// Axis titles (UTF-8), set up with the Russian ones; the language switch puts in the
// English ones.
inline constexpr const char* kLogAxisLevel = "Уровень сигнала";
inline constexpr const char* kLogAxisTime = "Время";
inline constexpr const char* kTableAxisOutput = "Выход конв.";
inline constexpr const char* kTableAxisSensor = "Датчик/Sensor";
inline constexpr const char* kLogAxisLevelEnglish = "Signal level";
inline constexpr const char* kLogAxisTimeEnglish = "Time";
inline constexpr const char* kTableAxisOutputEnglish = "Converter output";
inline constexpr const char* kTableAxisSensorEnglish = "Sensor";

// Every command to the converter refuses with this while the link is down.
inline constexpr const char* kNotConnected = "Converter is not connected";
// A table transfer holds the converter: every transfer or command refused meanwhile says so.
inline constexpr const char* kWaitingForTransfer =
    "Waiting  for a dataloger's stop.\nPlease try again.\n\n"
    "Ждем остановки даталогера\n Пожалуйста попробуйте еще раз";

// The program-state file, opened by its bare name in the current folder.
inline constexpr const char* kStateFileName = "config.cfg";

}  // namespace texts
