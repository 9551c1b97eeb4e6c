#pragma once
// One numbering of search results for the remote commands, the search
// session and the search result thread.

enum SearchResultType : int {
    // Only as the type of MsgSearchResultReset: the results of every kind
    // belonged to a recording that is no longer open, and the dialogs list
    // none of them until a search or a read brings new ones (the working
    // files stay as they are on disk).
    SearchResultAllKinds = 0,
    SearchResultCarrier = 1,
    SearchResultWaveform = 2,
    SearchResultStandard = 3,
    SearchResultPulse = 4,
    SearchResultCarrierPruning = 5,
    SearchResultPulsePruning = 6,
};

// Parameter ids of the search result thread's get and set requests; the
// request's index is the SearchResultType the value belongs to.
enum SearchResultParam : int {
    // Set, pointer to a waveform (index 2) or standard (index 3) result list:
    // the results of the block just searched, which the thread copies.
    SearchResultParamNewResults = 1,
    // Set, int: the number of records now in the carrier (index 1) or pulse
    // (index 4) working result file.
    SearchResultParamNumResults = 2,
    // Set and get, double Hz: the carrier search's RBW (index 0).
    SearchResultParamSearchRBW = 3,
};
