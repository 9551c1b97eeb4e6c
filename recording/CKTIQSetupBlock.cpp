// The instrument set-up record of the tiq header template: the persisted
// state of an RSA6100 analysis chain (its measurement, source and plugin
// settings). Readers of tiq files never need it; instruments and their
// software expect it. Six values are the recording's, the rest fixed.

#include "recording/CKTIQFile.h"

#include "framework/CKNumberText.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// Written twice below, as the pid of the AnalysisChain and as the id of the Plugin that holds its
// settings; one constant keeps the two equal.
constexpr std::string_view kChainId = "854fb1a8-2687-4e85-b2af-180eccee2ac8";
constexpr std::string_view kSourceId = "d7d403d9-4b9f-498c-8d20-4b1add52ecd4";

// One element or tag a line, no indentation, CR LF ends.
class SetupLines {
public:
    std::string text;

    // An empty argument gives a bare CR LF, which the block uses to set its sections apart.
    void Line(std::string_view line)
    {
        text += line;
        text += "\r\n";
    }
    // Nothing keeps track of open elements: an Open needs its Close with the same name, innermost
    // first, and the Composite helpers see to that for their own two levels. Names, attributes and
    // contents go in as they stand, without XML escaping, so they must hold no markup characters.
    void Open(std::string_view name, std::string_view attributes = {}) { Tag("<", name, attributes, ">"); }
    void Close(std::string_view name) { Tag("</", name, {}, ">"); }
    void Empty(std::string_view name, std::string_view attributes = {}) { Tag("<", name, attributes, " />"); }
    // Empty content still gives an opening and a closing tag with nothing between them, as in the
    // Value of the "file" parameters; Empty would write the one-tag form instead.
    void Leaf(std::string_view name, std::string_view content)
    {
        text.append("<").append(name).append(">").append(content).append("</").append(name).append(">\r\n");
    }

    // A composite and its items: Composite("x", [&] { ... }).
    template <typename Items>
    void Composite(std::string_view pid, Items items)
    {
        // Pid returns a temporary string and Open takes a view of it; the temporary lives until
        // Open has returned, so the view holds. The items callback then runs at once, between the
        // two Items tags, which is why the lambdas may capture their locals by reference.
        Open("Composite", Pid(pid) + " collection=\"t\"");
        Open("Items");
        items();
        Close("Items");
        Close("Composite");
    }
    void EmptyComposite(std::string_view pid)
    {
        Open("Composite", Pid(pid) + " collection=\"t\"");
        Empty("Items");
        Close("Composite");
    }
    // Values come as text, so their digits are written as given, trailing zeros included:
    // 0.00109000 stays 0.00109000. A caller that wants a name must also spell out the defaults for
    // automatic and units.
    void Numeric(std::string_view pid, std::string_view value, bool automatic = false,
                 std::string_view units = "None", std::string_view name = {})
    {
        Open("NumericParameter", Pid(pid) + Name(name));
        Leaf("Value", value);
        Leaf("Auto", automatic ? "true" : "false");
        Leaf("Units", units);
        Close("NumericParameter");
    }
    void Parameter(std::string_view pid, std::string_view value, std::string_view name = {})
    {
        Open("Parameter", Pid(pid) + Name(name));
        Leaf("Value", value);
        Close("Parameter");
    }

private:
    void Tag(std::string_view open, std::string_view name, std::string_view attributes, std::string_view close)
    {
        text.append(open).append(name);
        if (!attributes.empty())
            text.append(" ").append(attributes);
        text.append(close).append("\r\n");
    }
    static std::string Pid(std::string_view pid) { return std::string("pid=\"").append(pid).append("\""); }
    // The leading blank parts the name from the pid before it, so the result can be joined to
    // Pid's as it is; an empty name leaves the attribute out.
    static std::string Name(std::string_view name)
    {
        return name.empty() ? std::string() : std::string(" name=\"").append(name).append("\"");
    }
};

// The on flag sets both enable and active. An empty process or detection leaves that parameter out
// altogether, where the string "None" writes it with that value: the power trace of the time
// overview passes "None" and an empty detection, so it has a process and no detection.
void Trace(SetupLines& s, std::string_view pid, bool on, std::string_view settings, std::string_view process,
           std::string_view detection)
{
    s.Composite(pid, [&] {
        s.Parameter("enable", on ? "true" : "false");
        s.Parameter("freeze", "false");
        s.Parameter("active", on ? "true" : "false");
        s.Parameter("settings", settings);
        s.Parameter("source", "CurrentAcquisition");
        s.Parameter("file", "");
        s.Numeric("numAvg", "10");
        if (!process.empty())
            s.Parameter("process", process);
        if (!detection.empty())
            s.Parameter("detection", detection);
    });
}

void GraphParams(SetupLines& s)
{
    s.Composite("graphParams", [&] {
        s.Parameter("grat", "true");
        s.Parameter("readout", "true");
    });
}

// The top of the graph is fixed at 10.0, so scale has to be the distance from there down to
// bottom. Both callers keep to this with ten divisions: 10 - (-90) = 100 at 10 a division, and 10
// - (-40) = 50 at 5.0 a division.
void VertParams(SetupLines& s, std::string_view scale, std::string_view bottom, std::string_view perDivision)
{
    s.Composite("vertParams", [&] {
        s.Composite("pvScaleCells", [&] {
            s.Parameter("offsetMode", "End");
            s.Numeric("vscale", scale);
            s.Numeric("voffset", "0");
            s.Numeric("vgraphEnd", "10.0");
            s.Numeric("vgraphBeginning", bottom);
        });
        s.Numeric("dbPerDiv", perDivision);
    });
}

// All four values are strings of one type, so two of them swapped would compile and show only in
// the written record. They become globalcenter, globalrange, globalstepSize and anLenReq.
void SysPluginState(SetupLines& s, const std::string& center, const std::string& span, const std::string& step,
                    const std::string& length)
{
    s.Composite("sysPluginState", [&] {
        s.Composite("freqParams", [&] {
            s.Numeric("globalcenter", center, false, "None", "Measurement Frequency");
            s.Numeric("globalrange", span, false, "None", "General Signal Viewing Span");
            s.Numeric("globalstepSize", step, false, "None", "Step Size");
        });
        s.Parameter("freerun", "false");
        // Written by hand because Enabled stands beside Items, and Composite can put nothing
        // outside its Items.
        s.Open("LimitSearch", "pid=\"search\"");
        s.Leaf("Enabled", "false");
        s.Empty("Items");
        s.Close("LimitSearch");
        s.Numeric("refLvl", "10", false, "dBm", "Reference Level");
        s.Parameter("powerUnits", "dBm");
        s.Parameter("phaseUnits", "Degrees");
        s.Composite("analysisTiming", [&] {
            s.Numeric("anOffset", "0.000", false, "s");
            // The one timing value taken from the recording; the offsets and specanLenReq keep
            // their fixed values whatever its length.
            s.Numeric("anLenReq", length, false, "s");
            s.Numeric("specanOffset", "0.0000", false, "s");
            s.Numeric("specanLenReq", "0.00109000", false, "s");
            s.Parameter("specanMode", "Common");
            s.Parameter("anStartRef", "AcquisitionStart");
        });
        s.EmptyComposite("hiAnalysisParams");
        s.Composite("glblTimeScale", [&] { s.EmptyComposite("glblTimeScaleHScale"); });
    });
}

void Measurements(SetupLines& s)
{
    s.Open("Measurements");
    // The names of the two measurements match the Meas entries that CKTIQSetupBlock lists for the
    // chain, less their "|0" ending, so a change to one list has to be made in the other.
    s.Open("Measurement", "name=\"specan\"");
    s.Composite("cells", [&] {
        s.Composite("specan_params", [&] {
            GraphParams(s);
            VertParams(s, "100", "-90.0", "10");
            s.EmptyComposite("spectrumFreqScaling");
            s.Parameter("mkrNoise", "false", "dBc/Hz");
            s.Composite("spectrumTraceParams", [&] {
                Trace(s, "trace1", true, "+Peak Normal", "None", "PositivePeak");
                Trace(s, "trace2", false, "Off", "MaxHold", "PositivePeak");
                Trace(s, "trace3", false, "Off", "MaxHold", "NegativePeak");
                // Not made with Trace: this one has two operands, leftOp and rightOp, and has no
                // numAvg, process or detection.
                s.Composite("trace4", [&] {
                    s.Parameter("enable", "false");
                    s.Parameter("freeze", "false");
                    s.Parameter("active", "false");
                    s.Parameter("settings", "Off");
                    s.Parameter("source", "CurrentAcquisition");
                    s.Parameter("file", "");
                    s.Parameter("leftOp", "Trace2");
                    s.Parameter("rightOp", "Trace1");
                });
            });
        });
    });
    s.Close("Measurement");
    s.Open("Measurement", "name=\"timeoverview\"");
    s.Composite("cells", [&] {
        s.Composite("timeoverview_params", [&] {
            s.Composite("timeOverviewTraceParams",
                        [&] { Trace(s, "powertrace", true, "Avg 0 of 10", "None", ""); });
            GraphParams(s);
            VertParams(s, "50.0", "-40.0", "5.0");
            s.Parameter("timeOverviewControlParam", "AnalysisLength");
            s.EmptyComposite("horizScale");
            s.Parameter("showTriggerLevel", "true");
        });
    });
    s.Close("Measurement");
    s.Close("Measurements");
}

void MeasurementFactories(SetupLines& s, const std::string& span)
{
    s.Open("MeasurementFactories");
    s.Empty("Calibration");
    s.Empty("diags");
    s.Open("GPDD");
    s.Composite("GPDemod", [&] {
        s.Composite("GPDemod_params", [&] {
            s.Parameter("measFil", "None");
            s.Parameter("refFil", "None");
            s.Numeric("filtParam", "0.35", true);
            s.Parameter("traceAvg", "false");
            // Item for item what Trace writes with on set and both process and detection empty; a
            // change to the list in Trace does not reach this copy.
            s.Composite("gpDemodTraceParams", [&] {
                s.Parameter("enable", "true");
                s.Parameter("freeze", "false");
                s.Parameter("active", "true");
                s.Parameter("settings", "Avg 0 of 10");
                s.Parameter("source", "CurrentAcquisition");
                s.Parameter("file", "");
                s.Numeric("numAvg", "10");
            });
            s.Parameter("symReadout", "Binary");
            s.Composite("gpddTime", [&] { s.EmptyComposite("gpddTimeHScale"); });
            s.Parameter("swapIQ", "false");
        });
    });
    s.Close("GPDD");
    s.Empty("GPRF");
    s.Open("SharedMeasurements");
    s.Composite("common", [&] {
        s.Composite("common_params", [&] {
            s.Composite("freqParams", [&] {
                s.Numeric("specanrange", span, false, "None", "Span");
                s.Numeric("specanstepSize", "5000000", true);
                s.Numeric("rbw", "205000");
                s.Parameter("win", "Kaiser");
                s.Parameter("rbwMode", "true");
                s.Parameter("signalPath", "Auto");
                s.Numeric("vbw", "205000", true);
                s.Parameter("tracePoints", "Points801");
            });
        });
    });
    s.Close("SharedMeasurements");
    s.Open("Pulse");
    s.Composite("Pulse", [&] { s.EmptyComposite("Pulse_params"); });
    s.Close("Pulse");
    s.Close("MeasurementFactories");
}

} // namespace

// Builds the whole block in one string, from top to bottom. The four arguments fill six places:
// the span goes in three times (globalrange, AcquisitionSpan, specanrange), the centre, the sample
// rate and the analysis length once each. The span is formatted once up front, so its three copies
// agree to the last digit.
std::string CKTIQSetupBlock(double centerFreq, double span, double sampleRate, double analysisLength)
{
    const std::string center = CKNumberText::FormatFixed(centerFreq, 6);
    const std::string spanText = CKNumberText::FormatFixed(span, 6);
    const std::string step = CKNumberText::FormatFixed(sampleRate, 6);
    const std::string length = CKNumberText::FormatFixed(analysisLength, 6);

    SetupLines s;
    // Room taken in one go to spare the string its repeated growth; a longer block would still be
    // written whole.
    s.text.reserve(24576);
    s.Open("Setup");
    s.Open("RSAPersist", "version=\"1.00\"");
    s.Leaf("Application", "RSA6100");

    s.Open("Internal");
    s.Composite("root", [&] {
        s.Open("AnalysisChains", "pid=\"a_chains\"");
        s.Open("AnalysisChain", std::string("pid=\"").append(kChainId).append("\" AnalysisType=\"Tek RTSA\""));
        s.Leaf("AnalysisType", "Tek RTSA");
        s.Leaf("ActiveMeas", "specan|0");
        s.Leaf("Index", "0");
        s.Empty("Init");
        s.Open("Measurements");
        s.Leaf("Meas", "specan|0");
        s.Leaf("Meas", "timeoverview|0");
        s.Close("Measurements");
        s.Open("Sources");
        s.Open("Source", std::string("id=\"").append(kSourceId).append("\""));
        s.Leaf("SourceType", "Tektronix.RF.Lancer.Sources.RFInputSource");
        s.Empty("Init");
        s.Close("Source");
        s.Close("Sources");
        s.Close("AnalysisChain");
        s.Close("AnalysisChains");
    });
    s.Close("Internal");
    s.Line("");

    s.Open("SourcePlugins");
    s.Empty("SourceType", "name=\"Tektronix.RF.Lancer.Sources.ContinuousTimeSource\"");
    s.Close("SourcePlugins");
    s.Line("");

    s.Open("Plugins");
    s.Open("PluginType", "name=\"Tek RTSA\"");
    s.Open("Plugin", std::string("id=\"").append(kChainId).append("\""));
    s.Open("Sys");
    s.Open("Internal");
    SysPluginState(s, center, spanText, step, length);
    s.Close("Internal");
    s.Close("Sys");
    s.Line("");

    s.Open("Sources");
    // The type names of the sources end in a colon here, unlike the same names in the chain and in
    // SourcePlugins above.
    s.Open("Source", "type=\"Tektronix.RF.Lancer.Sources.RFInputSource:\"");
    s.Composite("persistentAcqCells", [&] {
        s.Composite("acqCells", [&] {
            s.Parameter("AcquisitionControl", "Samples");
            // This count and AcquisitionTimeLength belong together: 59487 samples in 0.00039658 s
            // are 150 million a second. Both are fixed and do not follow the sampleRate argument,
            // so changing one calls for changing the other.
            s.Numeric("AcquisitionSamples", "59487");
            s.Numeric("AcquisitionSpan", spanText);
            s.Numeric("AcquisitionTimeLength", "0.00039658", false, "s");
            s.Parameter("InternalDitherControl", "Auto");
            s.Parameter("PreAmpOn", "false");
            s.Numeric("RFAttenuation", "15", false, "dB");
        });
    });
    s.Close("Source");
    s.Empty("Source", "type=\"Tektronix.RF.Lancer.Sources.ContinuousTimeSource:\"");
    s.Close("Sources");
    s.Line("");

    Measurements(s);
    s.Line("");
    MeasurementFactories(s, spanText);
    s.Line("");

    s.Open("External");
    s.Open("Internal");
    s.EmptyComposite("cells");
    s.Close("Internal");
    s.Close("External");
    s.Close("Plugin");
    s.Close("PluginType");
    s.Close("Plugins");
    s.Close("RSAPersist");
    s.Close("Setup");
    return s.text;
}
