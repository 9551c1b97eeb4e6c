#pragma once
// Which plots are active, as the plot and spectrogram managers last
// published it. The playback session reads it for every block without asking
// the managers' threads: a block or spectrum goes only to the plots that take
// it, since a manager drops the data of a plot that is not active and every
// hand-off is a copy and a request the display thread serves.
//
// A manager publishes its plots whenever one turns active or inactive and
// withdraws them when its windows go.

#include <initializer_list>

class CKLVActivePlots {
public:
    // Any thread: whether the plot (a PlotType) is active as last published;
    // false for one never published and for the frames and selectors.
    static bool IsActive(int plot);
    // What a manager (or a stand-in for one) publishes.
    static void Publish(int plot, bool active);
    // Every plot of the list published as not active.
    static void Withdraw(std::initializer_list<int> plots);
};
