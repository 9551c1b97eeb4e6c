#pragma once
// Resource and control ids shared by the windows and their templates.

namespace res {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 101; // the main menu
constexpr int IDI_APPICON = 102;
constexpr int IDR_TOOLBAR = 103;
constexpr int IDB_ABOUT = 108;

// Export dialog (template 120).
constexpr int IDD_EXPORT = 120;
constexpr int IDC_EXPORT_EXPORT = 1458;
constexpr int IDC_EXPORT_CANCEL = 1459;
constexpr int IDC_EXPORT_START_TIME = 1460;
constexpr int IDC_EXPORT_START_UNITS = 1461;
constexpr int IDC_EXPORT_STOP_TIME = 1462;
constexpr int IDC_EXPORT_STOP_UNITS = 1463;
constexpr int IDC_EXPORT_BROWSE = 1464;
constexpr int IDC_EXPORT_FILE_NAME = 1465;
constexpr int IDC_EXPORT_ALL_TIME = 1466;
constexpr int IDC_EXPORT_AGILENT_FORMAT = 1468;
// The hidden frames where the two units buttons are created.
constexpr int IDC_EXPORT_START_UNITS_FRAME = 1471;
constexpr int IDC_EXPORT_STOP_UNITS_FRAME = 1473;

// About box controls.
constexpr int IDC_ABOUT_ICON = 1286;
constexpr int IDC_ABOUT_VERSION = 1133;
// The picture needs an id here so that it can be handed its image.
constexpr int IDC_ABOUT_PICTURE = 1287;

// Input dialog (template 106).
constexpr int IDD_INPUT = 106;
constexpr int IDC_INPUT_SAMPLE_RATE = 1242;
constexpr int IDC_INPUT_TOTAL_TIME = 1243;
constexpr int IDC_INPUT_NUM_POINTS = 1244;
constexpr int IDC_INPUT_SAMPLE_RATE_UNITS = 1245;
constexpr int IDC_INPUT_TOTAL_TIME_UNITS = 1246;
constexpr int IDC_INPUT_TIME_ORIGIN = 1247;
constexpr int IDC_INPUT_APPLY = 1280;
constexpr int IDC_INPUT_CANCEL = 1281;
constexpr int IDC_INPUT_FILE_NAME = 1284;
constexpr int IDC_INPUT_BROWSE_FILE = 1285;
constexpr int IDC_INPUT_I_FILE_NAME = 1286;
constexpr int IDC_INPUT_BROWSE_I_FILE = 1287;
constexpr int IDC_INPUT_Q_FILE_NAME = 1288;
constexpr int IDC_INPUT_BROWSE_Q_FILE = 1289;
constexpr int IDC_INPUT_BROWSE_Q_FOLDER = 1290;
constexpr int IDC_INPUT_SEPARATE_FILES = 1371;
constexpr int IDC_INPUT_SAME_FOLDER = 1372;
constexpr int IDC_INPUT_WARP_FILES = 1373;
constexpr int IDC_INPUT_KEEP_SETTINGS = 1452;
constexpr int IDC_INPUT_WARP_DC_OFFSET = 1453;
constexpr int IDC_INPUT_WARP_FILE_NAME = 1528;
constexpr int IDC_INPUT_BROWSE_WARP_FILE = 1529;

// Text File Format dialog (template 121).
constexpr int IDD_TEXT_FILE_FORMAT = 121;
constexpr int IDC_TEXT_APPLY = 1282;
constexpr int IDC_TEXT_DATA_FORMAT = 1285;
constexpr int IDC_TEXT_SAMPLE_RATE = 1286;
constexpr int IDC_TEXT_RATE_UNITS_FRAME = 1287;
constexpr int IDC_TEXT_SAMPLE_RATE_LABEL = 1292;
// The units button made in the place of its frame.
constexpr int IDC_TEXT_RATE_UNITS = 1293;

// Markers dialog (template 124) and its pop-up menu.
constexpr int IDD_MARKERS = 124;
constexpr int IDC_MARKER_COUNT = 1522;
constexpr int IDC_MARKER_LIST = 1523;
constexpr int IDC_MARKER_APPLY = 1524;
constexpr int IDC_MARKER_CANCEL = 1525;
constexpr int ID_MARKER_SET_PLAYBACK_START = 36101;
constexpr int ID_MARKER_SET_PLAYBACK_STOP = 36102;

// "Search Results" (template 129): the carrier, waveform, standard and
// carrier-pruning results, and, from the same template, the pulse results.
constexpr int IDD_SEARCH_RESULTS = 129;
constexpr int IDC_RESULT_TYPE = 1600;
constexpr int IDC_RESULT_COUNT = 1601;
constexpr int IDC_RESULT_LIST = 1602;
constexpr int IDC_RESULT_SCROLL = 1603;
constexpr int IDC_RESULT_PARAMETER = 1604;
constexpr int IDC_RESULT_INCREASING = 1605;
constexpr int IDC_RESULT_DECREASING = 1606;
constexpr int IDC_RESULT_SORT = 1607;
constexpr int IDC_RESULT_UNDO = 1608;
constexpr int IDC_RESULT_SAVE = 1609;

// "Read a Search Results File" (template 130).
constexpr int IDD_READ_SEARCH_FILE = 130;
constexpr int IDC_SEARCH_FILE_PATH = 1620;
constexpr int IDC_SEARCH_FILE_BROWSE = 1621;
constexpr int IDC_SEARCH_FILE_READ = 1622;

// The context menu of every 2-D plot window, in menu order.
constexpr int ID_PLOT_COPY_IMAGE = 36100;
constexpr int ID_PLOT_SAVE_IMAGE = 36101;
constexpr int ID_PLOT_PRINT_IMAGE = 36102;
constexpr int ID_PLOT_SAVE_DATA = 36103;
constexpr int ID_PLOT_SCREEN_COLORS = 36104;
constexpr int ID_PLOT_PAPER_COLORS = 36105;
constexpr int ID_PLOT_PLAYBACK_CONTROL = 36106;
constexpr int ID_PLOT_AXES_LIMITS = 36107;
// The time-domain plots' I and Q naming, and their views; all but the log
// magnitude are off while the time-selection tool is active.
constexpr int ID_PLOT_TD_IQ_LABELS = 36111;
constexpr int ID_PLOT_TD_LOG_MAG = 36112;
constexpr int ID_PLOT_TD_PHASE = 36113;
constexpr int ID_PLOT_TD_UNWRAPPED_PHASE = 36114;
constexpr int ID_PLOT_TD_Q_VS_I = 36115;
constexpr int ID_PLOT_TD_IQ_VS_TIME = 36116;
// The views of the spectrum plot and its max-hold trace.
constexpr int ID_PLOT_FD_LOG_MAG = 36117;
constexpr int ID_PLOT_FD_PHASE = 36118;
constexpr int ID_PLOT_FD_UNWRAPPED_PHASE = 36119;
constexpr int ID_PLOT_FD_IMAG_VS_REAL = 36120;
constexpr int ID_PLOT_FD_RE_IM_VS_FREQ = 36121;
constexpr int ID_PLOT_FD_MAX_HOLD = 36122;
// The power histograms' densities and their options (time-domain window,
// then spectrum window).
constexpr int ID_PLOT_TD_HIST_INSTANTANEOUS = 36126;
constexpr int ID_PLOT_TD_HIST_AVERAGE = 36127;
constexpr int ID_PLOT_TD_HIST_MAX_HOLD = 36128;
constexpr int ID_PLOT_TD_HIST_EXCLUDE = 36129;
constexpr int ID_PLOT_FD_HIST_INSTANTANEOUS = 36130;
constexpr int ID_PLOT_FD_HIST_AVERAGE = 36131;
constexpr int ID_PLOT_FD_HIST_MAX_HOLD = 36132;
constexpr int ID_PLOT_FD_HIST_EXCLUDE = 36133;

// The menu of the plot managers' frames ("2D Plots", "3D Plots"): one pop-up,
// "Plots", whose commands choose the arrangement of the plots.
constexpr int ID_PLOTS_TILE_VERTICAL = 32843;
constexpr int ID_PLOTS_TILE_HORIZONTAL = 32842;
constexpr int ID_PLOTS_CASCADE = 32771;

// The context menu of the scrolling spectrogram, in menu order; the
// application's window adds the export of the span between its markers.
constexpr int ID_SPGM_COPY_IMAGE = 36101;
constexpr int ID_SPGM_SAVE_IMAGE = 36102;
constexpr int ID_SPGM_PRINT_IMAGE = 36103;
constexpr int ID_SPGM_SAVE_DATA = 36104;
constexpr int ID_SPGM_RECALL_DATA = 36105;
constexpr int ID_SPGM_PLAYBACK_CONTROL = 36106;
constexpr int ID_SPGM_MARKER1 = 36107;
constexpr int ID_SPGM_MARKER2 = 36119;
constexpr int ID_SPGM_MARKER_DELTA = 36111;
constexpr int ID_SPGM_RAINBOW = 36112;
constexpr int ID_SPGM_GRAYSCALE = 36113;
constexpr int ID_SPGM_EXPORT_MARKER_DATA = 36114;

// The view spectrogram's context menu: Copy, Save and Print Image as above,
// then its colour scales and "Settings..." (its manager appends that one).
// Each window handles only its own menu, so these share numbers with the
// scrolling spectrogram's.
constexpr int ID_SPGM_RAINBOW_SCALE = 36104;
constexpr int ID_SPGM_GRAYSCALE_SCALE = 36105;
constexpr int ID_SPGM_SETTINGS = 36106;

// "Axes Limits" dialog controls.
constexpr int IDC_LIMITS_ACCEPT = 1005;
constexpr int IDC_LIMITS_CANCEL = 1006;
constexpr int IDC_Y_AUTO_SCALE = 1007;
constexpr int IDC_Y_MANUAL_SCALE = 1008;
constexpr int IDC_X_AUTO_SCALE = 1009;
constexpr int IDC_X_MANUAL_SCALE = 1010;
constexpr int IDC_X_MAX = 1011;
constexpr int IDC_X_MIN = 1012;
constexpr int IDC_Y_MAX = 1013;
constexpr int IDC_Y_MIN = 1014;
constexpr int IDC_X_TITLE = 1015;
constexpr int IDC_Y_TITLE = 1016;
constexpr int IDC_BAR_WIDTH = 1017;
constexpr int IDC_BAR_WIDTH_LABEL = 1064;
constexpr int IDC_BAR_WIDTH_FRAME = 1065;
constexpr int IDC_BAR_WIDTH_UNITS = 1066;

// "Time Domain Power Histogram Options" dialog controls.
constexpr int IDC_TDHIST_EXCLUDE_LESS = 1066;
constexpr int IDC_TDHIST_LESS_LEVEL = 1067;
constexpr int IDC_TDHIST_EXCLUDE_GREATER = 1068;
constexpr int IDC_TDHIST_GREATER_LEVEL = 1069;
constexpr int IDC_TDHIST_ACCEPT = 1070;
constexpr int IDC_TDHIST_CANCEL = 1071;

// "Frequency Domain Power Histogram Options" dialog controls.
constexpr int IDC_FDHIST_EXCLUDE_LESS = 1072;
constexpr int IDC_FDHIST_LESS_LEVEL = 1073;
constexpr int IDC_FDHIST_EXCLUDE_GREATER = 1074;
constexpr int IDC_FDHIST_GREATER_LEVEL = 1075;
constexpr int IDC_FDHIST_ACCEPT = 1076;
constexpr int IDC_FDHIST_CANCEL = 1077;
constexpr int IDC_FDHIST_BAND_NONE = 1078;
constexpr int IDC_FDHIST_BAND_INCLUDE = 1079;
constexpr int IDC_FDHIST_BAND_EXCLUDE = 1080;
constexpr int IDC_FDHIST_START_FREQ = 1081;
constexpr int IDC_FDHIST_START_FREQ_UNITS = 1082;
constexpr int IDC_FDHIST_STOP_FREQ = 1083;
constexpr int IDC_FDHIST_STOP_FREQ_UNITS = 1084;

// Time-overview start and stop dialog controls.
constexpr int IDC_TD_START_TIME = 1102;
constexpr int IDC_TD_STOP_TIME = 1103;
constexpr int IDC_TD_ACCEPT = 1104;
constexpr int IDC_TD_CANCEL = 1105;
constexpr int IDC_TD_PLAY_ALL = 1106;

// "View Spectrogram Settings" dialog (template 113). The units buttons stand
// beside their edits.
constexpr int IDD_VIEW_SPGM_SETTINGS = 113;
constexpr int IDC_VSPGM_AUTO_FREQ = 1048;
constexpr int IDC_VSPGM_START_FREQ = 1049;
constexpr int IDC_VSPGM_START_FREQ_UNITS = 1050;
constexpr int IDC_VSPGM_STOP_FREQ = 1051;
constexpr int IDC_VSPGM_STOP_FREQ_UNITS = 1052;
constexpr int IDC_VSPGM_FREQ_POINTS = 1053;
constexpr int IDC_VSPGM_AUTO_RBW = 1054;
constexpr int IDC_VSPGM_RBW = 1055;
constexpr int IDC_VSPGM_RBW_UNITS = 1056;
constexpr int IDC_VSPGM_TIME_START = 1057;
constexpr int IDC_VSPGM_TIME_START_UNITS = 1058;
constexpr int IDC_VSPGM_TIME_POINTS = 1059;
constexpr int IDC_VSPGM_POWER_MAX = 1060;
constexpr int IDC_VSPGM_POWER_MIN = 1061;
constexpr int IDC_VSPGM_ACCEPT = 1062;
constexpr int IDC_VSPGM_CANCEL = 1063;
constexpr int IDC_VSPGM_TIME_RANGE = 1064;
constexpr int IDC_VSPGM_TIME_RANGE_UNITS = 1065;
constexpr int IDC_VSPGM_PADDING = 1066;
constexpr int IDC_VSPGM_PADDING_UNITS = 1067;

// Menu commands (menu resource 101), in menu order.
constexpr int ID_FILE_INPUT_FILE = 32800;
constexpr int ID_FILE_MARKERS = 32846;
constexpr int ID_FILE_EXPORT_IQ_DATA = 32823;
constexpr int ID_FILE_READ_SEARCH_RESULTS = 32821;
constexpr int ID_FILE_SAVE_SETTINGS = 32801;
constexpr int ID_FILE_SAVE_STARTUP_SETTINGS = 32802;
constexpr int ID_FILE_RECALL_SETTINGS = 32803;
constexpr int ID_FILE_RECALL_STARTUP_SETTINGS = 32805;
constexpr int ID_FILE_PRESET = 32804;
constexpr int ID_FILE_REMOTE_CONNECTION = 32806;
constexpr int ID_APP_EXIT = 32807;
constexpr int ID_PLAYBACK_CONTROL = 32808;
constexpr int ID_PLAYBACK_SAVE_PLAYBACK_FILES = 32809;
constexpr int ID_PLAYBACK_ACTIVE_PLOTS = 32810;
constexpr int ID_PLAYBACK_ARRANGE_PLOTS = 32811;
constexpr int ID_PLAYBACK_SHOW_PLOTS = 32812;
constexpr int ID_SEARCH_CARRIER_SEARCH = 32813;
constexpr int ID_SEARCH_STANDARD_SEARCH = 32814;
constexpr int ID_SEARCH_WAVEFORM_SEARCH = 32815;
constexpr int ID_SEARCH_PULSE_SEARCH = 32849;
constexpr int ID_SEARCH_CARRIER_SEARCH_PRUNING = 32844;
constexpr int ID_SEARCH_PULSE_SEARCH_PRUNING = 32845;
constexpr int ID_SEARCH_SHOW_RESULTS = 32816;
constexpr int ID_SEARCH_SHOW_PULSE_RESULTS = 32850;
constexpr int ID_VIEW_SHOW_SPECTROGRAM = 32817;
constexpr int ID_HELP_HELP = 32820;
constexpr int ID_APP_ABOUT = 32818;

// Toolbar commands (toolbar resource 103).
constexpr int ID_START_TIME_OVERVIEW = 32855;
constexpr int ID_PLAYBACK_PLAY_FORWARD = 32824;
constexpr int ID_PLAYBACK_PLAY_REVERSE = 32825;
constexpr int ID_PLAYBACK_STOP = 32826;
constexpr int ID_PLAYBACK_PAUSE = 32827;
constexpr int ID_PLAYBACK_JUMP_FORWARD = 32839;
constexpr int ID_PLAYBACK_JUMP_REVERSE = 32840;
constexpr int ID_REPLAY = 32856;
constexpr int ID_DOUBLE_TIME_INCREMENT = 32829;
constexpr int ID_HALVE_TIME_INCREMENT = 32830;
constexpr int ID_ZOOM_IN = 32851;
constexpr int ID_ZOOM_OUT = 32852;
constexpr int ID_UNZOOM = 32853;
constexpr int ID_AUTOSCALE = 32854;
constexpr int ID_ARRANGE_PLAYBACK_PLOTS = 32828;
constexpr int ID_SEARCH_START = 32832;
constexpr int ID_SEARCH_STOP = 32833;
// The id the toolbar resource gives its separator slots; nothing handles it.
constexpr int ID_TOOLBAR_PLACEHOLDER = 32831;

// ---- Search set-up dialogs: Carrier Search (109), Standard Search (110),
// Waveform Search (111), LTE Parameters (112), Pulse Search (126). Each
// units button is made over the hidden frame that follows its id. ----
constexpr int IDD_CARRIER_SEARCH = 109;
constexpr int IDD_STANDARD_SEARCH = 110;
constexpr int IDD_WAVEFORM_SEARCH = 111;
constexpr int IDD_LTE_PARAMS = 112;
constexpr int IDD_PULSE_SEARCH = 126;
constexpr int IDC_CS_POWER_LEVEL = 2100;
constexpr int IDC_CS_ABOVE_FLOOR = 2101;
constexpr int IDC_CS_POWER_DBM = 2102;
constexpr int IDC_CS_POWER_DB = 2103;
constexpr int IDC_CS_AUTO_RBW = 2104;
constexpr int IDC_CS_RBW = 2105;
constexpr int IDC_CS_RBW_UNITS = 2106;
constexpr int IDC_CS_RBW_UNITS_FRAME = 2107;
constexpr int IDC_CS_AUTO_TIME = 2108;
constexpr int IDC_CS_START = 2109;
constexpr int IDC_CS_START_UNITS = 2110;
constexpr int IDC_CS_START_UNITS_FRAME = 2111;
constexpr int IDC_CS_STOP = 2112;
constexpr int IDC_CS_STOP_UNITS = 2113;
constexpr int IDC_CS_STOP_UNITS_FRAME = 2114;
constexpr int IDC_CS_APPLY = 2115;
constexpr int IDC_PS_POWER = 2120;
constexpr int IDC_PS_AUTO_TIME = 2121;
constexpr int IDC_PS_START = 2122;
constexpr int IDC_PS_START_UNITS = 2123;
constexpr int IDC_PS_START_UNITS_FRAME = 2124;
constexpr int IDC_PS_STOP = 2125;
constexpr int IDC_PS_STOP_UNITS = 2126;
constexpr int IDC_PS_STOP_UNITS_FRAME = 2127;
constexpr int IDC_PS_APPLY = 2128;
constexpr int IDC_SS_CARRIER_FREQ = 2140;
constexpr int IDC_SS_CARRIER_FREQ_UNITS = 2141;
constexpr int IDC_SS_CARRIER_FREQ_UNITS_FRAME = 2142;
constexpr int IDC_SS_CONFIDENCE = 2143;
constexpr int IDC_SS_STEP_ON = 2144;
constexpr int IDC_SS_STEP_RANGE = 2145;
constexpr int IDC_SS_STEP_RANGE_UNITS = 2146;
constexpr int IDC_SS_STEP_RANGE_UNITS_FRAME = 2147;
constexpr int IDC_SS_STEP_INCREMENT = 2148;
constexpr int IDC_SS_STEP_INCREMENT_UNITS = 2149;
constexpr int IDC_SS_STEP_INCREMENT_UNITS_FRAME = 2150;
constexpr int IDC_SS_GSM = 2151;
constexpr int IDC_SS_EDGE = 2152;
constexpr int IDC_SS_80211AG = 2153;
constexpr int IDC_SS_LTE = 2154;
constexpr int IDC_SS_LTE_PARAMS = 2155;
constexpr int IDC_SS_AUTO_TIME = 2156;
constexpr int IDC_SS_START = 2157;
constexpr int IDC_SS_START_UNITS = 2158;
constexpr int IDC_SS_START_UNITS_FRAME = 2159;
constexpr int IDC_SS_STOP = 2160;
constexpr int IDC_SS_STOP_UNITS = 2161;
constexpr int IDC_SS_STOP_UNITS_FRAME = 2162;
constexpr int IDC_SS_APPLY = 2163;
constexpr int IDC_WS_FREQ_SHIFT = 2170;
constexpr int IDC_WS_FREQ_SHIFT_UNITS = 2171;
constexpr int IDC_WS_FREQ_SHIFT_UNITS_FRAME = 2172;
constexpr int IDC_WS_CONFIDENCE = 2173;
constexpr int IDC_WS_FILE_NAME = 2174;
constexpr int IDC_WS_BROWSE = 2175;
constexpr int IDC_WS_AUTO_TIME = 2176;
constexpr int IDC_WS_START = 2177;
constexpr int IDC_WS_START_UNITS = 2178;
constexpr int IDC_WS_START_UNITS_FRAME = 2179;
constexpr int IDC_WS_STOP = 2180;
constexpr int IDC_WS_STOP_UNITS = 2181;
constexpr int IDC_WS_STOP_UNITS_FRAME = 2182;
constexpr int IDC_WS_RIGOROUS = 2183;
constexpr int IDC_WS_APPLY = 2184;
constexpr int IDC_LTE_BANDWIDTH = 2190;
constexpr int IDC_LTE_CYCLIC_PREFIX = 2191;
constexpr int IDC_LTE_ACCEPT = 2192;
constexpr int IDC_LTE_CANCEL = 2193;

// ---- Pruning dialogs: Carrier Search Pruning (123), Pulse Search Pruning
// (128), one layout. Row r (0-9, top to bottom) has its check box at
// IDC_PRUNE_ROW + 10 r, its list at + 1, its value (or minimum) edit at + 2
// with its units button at + 3 and the button's frame at + 4, and a range
// row its maximum edit at + 5, button + 6, frame + 7. ----
constexpr int IDD_CARRIER_PRUNING = 123;
constexpr int IDD_PULSE_PRUNING = 128;
constexpr int IDC_PRUNE_OFF = 2200;
constexpr int IDC_PRUNE_AFTER_SEARCH = 2201;
constexpr int IDC_PRUNE_FROM_FILE = 2202;
constexpr int IDC_PRUNE_FILE_NAME = 2203;
constexpr int IDC_PRUNE_BROWSE = 2204;
constexpr int IDC_PRUNE_APPLY = 2205;
constexpr int IDC_PRUNE_ROW = 2210;
constexpr int kPruneRowStride = 10;
constexpr int kPruneCheck = 0;
constexpr int kPruneList = 1;
constexpr int kPruneValue = 2;
constexpr int kPruneValueUnits = 3;
constexpr int kPruneValueFrame = 4;
constexpr int kPruneMax = 5;
constexpr int kPruneMaxUnits = 6;
constexpr int kPruneMaxFrame = 7;

// Remote Connection dialog (template 131).
constexpr int IDD_REMOTE_CONNECTION = 131;
constexpr int IDC_REMOTE_ALLOW = 1631;
constexpr int IDC_REMOTE_HOST_NAME = 1632;
constexpr int IDC_REMOTE_IP_ADDRESS = 1633;
constexpr int IDC_REMOTE_PORT = 1634;
constexpr int IDC_REMOTE_APPLY = 1635;

// Persistence spectrum window: its context menu ("Playback Control..." is
// ID_PLOT_PLAYBACK_CONTROL) and the trace-marker dialog (template
// PersSpecMarkerDialog).
constexpr int ID_PERS_COPY_IMAGE = 36301;
constexpr int ID_PERS_SAVE_IMAGE = 36302;
constexpr int ID_PERS_PRINT_IMAGE = 36303;
constexpr int ID_PERS_SAVE_DATA = 36304;
constexpr int ID_PERS_RECALL_DATA = 36305;
constexpr int ID_PERS_OVERLAY = 36307;
constexpr int ID_PERS_GRID = 36308;
constexpr int ID_PERS_TRACE_MARKER = 36309;
constexpr int ID_PERS_FIXED_MARKER1 = 36310;
constexpr int ID_PERS_FIXED_MARKER2 = 36311;
constexpr int ID_PERS_MARKER_DELTA = 36312;
constexpr int ID_PERS_RAINBOW = 36313;
constexpr int ID_PERS_GRAYSCALE = 36314;
constexpr int IDC_PERS_MARKER_ACCEPT = 1085;
constexpr int IDC_PERS_MARKER_CANCEL = 1086;
constexpr int IDC_PERS_MARKER_ON = 1087;
constexpr int IDC_PERS_MARKER_FREQ = 1088;
// The hidden frame the units button is created over, and the button.
constexpr int IDC_PERS_MARKER_UNITS_FRAME = 1089;
constexpr int IDC_PERS_MARKER_UNITS = 1090;

} // namespace res
