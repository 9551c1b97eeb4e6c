#pragma once
// Templates and control ids of the playback control pages ("Frequency
// Settings", "Time Settings", "Magnitude Scale Settings") and of the "Active
// Plots" and "Save Playback Files" dialogs. The pages are separate windows,
// so an id may stand for different controls on two of them.

#include "platform/WindowTemplate.h"

namespace res {

// ---- Frequency Settings ----
constexpr int IDC_PBF_AUTO_LIMITS = 1287;
constexpr int IDC_PBF_START = 1278;
constexpr int IDC_PBF_STOP = 1277;
constexpr int IDC_PBF_CENTER = 1549;
constexpr int IDC_PBF_SPAN = 1551;
constexpr int IDC_PBF_START_UNITS = 1234;
constexpr int IDC_PBF_STOP_UNITS = 1233;
constexpr int IDC_PBF_CENTER_UNITS = 1543;
constexpr int IDC_PBF_SPAN_UNITS = 1545;
constexpr int IDC_PBF_REFERENCE = 1550;
constexpr int IDC_PBF_REFERENCE_UNITS = 1544;
constexpr int IDC_PBF_ABSOLUTE = 1555;
constexpr int IDC_PBF_RELATIVE = 1556;
constexpr int IDC_PBF_AUTO_REFERENCE = 1608;
constexpr int IDC_PBF_AUTO_FREQ_POINTS = 1290;
constexpr int IDC_PBF_FREQ_POINTS = 1279;
constexpr int IDC_PBF_AUTO_RBW = 1288;
constexpr int IDC_PBF_RBW = 1276;
constexpr int IDC_PBF_RBW_UNITS = 1232;
constexpr int IDC_PBF_AUTO_POWER_POINTS = 1292;
constexpr int IDC_PBF_POWER_POINTS = 1284;
constexpr int IDC_PBF_REPEAT = 1244;
constexpr int IDC_PBF_PERSISTENCE = 1026;
constexpr int IDC_PBF_FREQ_ORIGIN = 1581;
constexpr int IDC_PBF_SAMPLE_RATE = 1582;

// ---- Time Settings ----
constexpr int IDC_PBT_FILE_ORIGIN = 1568;
constexpr int IDC_PBT_THIS_ORIGIN = 1569;
constexpr int IDC_PBT_DATE = 1608; // "yyyy-mm-dd"
constexpr int IDC_PBT_TIME = 1609; // "hh:mm:ss"
constexpr int IDC_PBT_MSEC = 1570;
constexpr int IDC_PBT_AUTO_START = 1289;
constexpr int IDC_PBT_START = 1282;
constexpr int IDC_PBT_START_UNITS = 1236;
constexpr int IDC_PBT_AUTO_STOP = 1295;
constexpr int IDC_PBT_STOP = 1283;
constexpr int IDC_PBT_STOP_UNITS = 1235;
constexpr int IDC_PBT_ABSOLUTE = 1578;
constexpr int IDC_PBT_RELATIVE = 1579;
constexpr int IDC_PBT_APPLY_TO_OVERVIEW = 1297;
constexpr int IDC_PBT_AUTO_INCREMENT = 1293;
constexpr int IDC_PBT_INCREMENT = 1281;
constexpr int IDC_PBT_INCREMENT_UNITS = 1237;
constexpr int IDC_PBT_AUTO_JUMP = 1294;
constexpr int IDC_PBT_JUMP = 1285;
constexpr int IDC_PBT_JUMP_UNITS = 1238;
constexpr int IDC_PBT_AUTO_TIME_POINTS = 1291;
constexpr int IDC_PBT_TIME_POINTS = 1280;
constexpr int IDC_PBT_OVERVIEW_START = 1287;
constexpr int IDC_PBT_OVERVIEW_START_UNITS = 1242;
constexpr int IDC_PBT_OVERVIEW_STOP = 1288;
constexpr int IDC_PBT_OVERVIEW_STOP_UNITS = 1241;
constexpr int IDC_PBT_ALL_SAMPLES = 1296;
constexpr int IDC_PBT_WIDTH = 1284;
constexpr int IDC_PBT_WIDTH_UNITS = 1239;
constexpr int IDC_PBT_SPACING = 1286;
constexpr int IDC_PBT_SPACING_UNITS = 1240;

// ---- Magnitude Scale Settings (dBm) ----
constexpr int IDC_PBS_TD_MIN = 1474;
constexpr int IDC_PBS_TD_MAX = 1475;
constexpr int IDC_PBS_FD_MIN = 1471;
constexpr int IDC_PBS_FD_MAX = 1472;
constexpr int IDC_PBS_SPGM_MIN = 1477;
constexpr int IDC_PBS_SPGM_MAX = 1478;
constexpr int IDC_PBS_APPLY_TO_SPGM = 1586;

// ---- Active Plots ----
constexpr int IDC_AP_TIME_OVERVIEW = 1254;
constexpr int IDC_AP_CURRENT_TD = 1255;
constexpr int IDC_AP_CURRENT_FD = 1256;
constexpr int IDC_AP_SPECTROGRAM = 1257;
constexpr int IDC_AP_PERSISTENCE = 1258;
constexpr int IDC_AP_TD_HISTOGRAM = 1259;
constexpr int IDC_AP_FD_HISTOGRAM = 1260;
constexpr int IDC_AP_APPLY = 1249;

// ---- Save Playback Files ----
constexpr int IDC_SPF_SPGM = 1436;
constexpr int IDC_SPF_SPGM_INTERVAL = 1437;
constexpr int IDC_SPF_SPGM_UNITS = 1438;
constexpr int IDC_SPF_PERS = 1439;
constexpr int IDC_SPF_PERS_INTERVAL = 1440;
constexpr int IDC_SPF_PERS_UNITS = 1441;
constexpr int IDC_SPF_DIRECTORY = 1433;
constexpr int IDC_SPF_BROWSE = 1434;
constexpr int IDC_SPF_APPLY = 1435;

// "Frequency Settings": the limits (automatic, or start, stop, centre and
// span with MHz buttons), absolute or relative display with the reference,
// the point counts and RBW with their automatic choices, Repeat and
// Persistence, and the file's frequency origin and sample rate.
const plat::DialogTemplate& PlaybackFreqTemplate();

// "Time Settings": the time origin, the playback and overview ranges, the
// time increment, jump time, time points and overview samples.
const plat::DialogTemplate& PlaybackTimeTemplate();

// "Magnitude Scale Settings": minimum and maximum of the time-domain,
// frequency-domain and spectrogram scales, "Also apply to Spectrograms".
const plat::DialogTemplate& PlaybackScaleTemplate();

// "Active Plots": a box per playback plot and Apply.
const plat::DialogTemplate& ActivePlotsTemplate();

// "Save Playback Files": the two kinds of files with their intervals, the
// folder with Browse, and Apply.
const plat::DialogTemplate& SavePlaybackFilesTemplate();

} // namespace res
