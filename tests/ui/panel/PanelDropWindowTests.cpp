// A real drop from another program: an X client of its own plays the dragging program's part of the
// XDND protocol against the editor's window, offers a MIDI file as a URI list and drops it.

#include "tests/analysis/AudioFiles.h"
#include "tests/support/DisplayLock.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "ui/palettes/ProcessorKey.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <array>
#include <dlfcn.h>
#include <map>

namespace paneldropwindowtests
{
namespace
{
// The dragging program: its own connection, a window that owns the drag's selection, and the few
// Xlib calls it needs (loaded as JUCE loads them, so the tests need no X library at link time).
class XdndSource
{
public:
    XdndSource()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        load (openDisplay, "XOpenDisplay");
        load (closeDisplay, "XCloseDisplay");
        load (internAtom, "XInternAtom");
        load (defaultRoot, "XDefaultRootWindow");
        load (createWindow, "XCreateSimpleWindow");
        load (destroyWindow, "XDestroyWindow");
        load (setSelectionOwner, "XSetSelectionOwner");
        load (sendEvent, "XSendEvent");
        load (flush, "XFlush");
        load (pending, "XPending");
        load (nextEvent, "XNextEvent");
        load (changeProperty, "XChangeProperty");
        if (openDisplay == nullptr || nextEvent == nullptr || changeProperty == nullptr)
            return;
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;
        window = createWindow (display, defaultRoot (display), 0, 0, 1, 1, 0, 0, 0);
        for (auto* name : { "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndSelection",
                            "XdndActionCopy", "text/uri-list", "XdndLeave" })
            atoms[name] = internAtom (display, name, False);
        setSelectionOwner (display, atoms["XdndSelection"], window, CurrentTime);
        flush (display);
    }

    ~XdndSource()
    {
        if (display != nullptr)
        {
            destroyWindow (display, window);
            closeDisplay (display);
        }
    }

    bool ready() const { return display != nullptr; }

    void enter (::Window target) { send (target, "XdndEnter", { (long) window, 3L << 24, (long) atoms["text/uri-list"], 0, 0 }); }
    void position (::Window target, int x, int y)
    {
        send (target, "XdndPosition", { (long) window, 0, ((long) x << 16) | (long) y, CurrentTime, (long) atoms["XdndActionCopy"] });
    }
    void drop (::Window target) { send (target, "XdndDrop", { (long) window, 0, CurrentTime, 0, 0 }); }

    // Answers the target's requests for the dragged data; true once the named message came back.
    bool serve (const char* awaited)
    {
        bool seen = false;
        while (pending (display) > 0)
        {
            XEvent event;
            nextEvent (display, &event);
            if (event.type == SelectionRequest)
                answer (event.xselectionrequest);
            else if (event.type == ClientMessage && event.xclient.message_type == atoms[awaited])
            {
                seen = true;
                accepted = (event.xclient.data.l[1] & 1) != 0;
            }
        }
        return seen;
    }

    juce::String uriList;
    bool accepted = false;

private:
    template <typename Function>
    void load (Function& f, const char* name)
    {
        f = reinterpret_cast<Function> (dlsym (x11, name));
    }

    void send (::Window target, const char* type, std::array<long, 5> data)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target;
        event.xclient.message_type = atoms[type];
        event.xclient.format = 32;
        for (size_t i = 0; i < data.size(); ++i)
            event.xclient.data.l[i] = data[i];
        sendEvent (display, target, False, NoEventMask, &event);
        flush (display);
    }

    void answer (const XSelectionRequestEvent& request)
    {
        const auto bytes = uriList.toStdString();
        changeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*> (bytes.data()), (int) bytes.size());
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = request.property;
        reply.xselection.time = request.time;
        sendEvent (display, request.requestor, False, NoEventMask, &reply);
        flush (display);
    }

    void* x11 = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
    std::map<std::string, Atom> atoms;

    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    ::Window (*defaultRoot) (Display*) = nullptr;
    ::Window (*createWindow) (Display*, ::Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long) = nullptr;
    int (*destroyWindow) (Display*, ::Window) = nullptr;
    int (*setSelectionOwner) (Display*, Atom, ::Window, Time) = nullptr;
    Status (*sendEvent) (Display*, ::Window, Bool, long, XEvent*) = nullptr;
    int (*flush) (Display*) = nullptr;
    int (*pending) (Display*) = nullptr;
    int (*nextEvent) (Display*, XEvent*) = nullptr;
    int (*changeProperty) (Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
};

// Runs the editor's message loop while the dragging program answers, until `awaited` comes back.
bool exchange (XdndSource& source, const char* awaited, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        testsupport::pumpMessages (10);
        if (source.serve (awaited))
            return true;
    }
    return false;
}
} // namespace

TEST (PanelDropInAWindow, AMidiFileDraggedFromAnotherProgramIsAnalysed)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs a display";
    testsupport::DisplayLock displayLock;
    testsupport::EditorFixture editor (testsupport::ProcessorFixture::Build::plugin);
    auto& window = *editor.editor;
    window.setTopLeftPosition (0, 0);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    testsupport::pumpMessages (300);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto target = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    auto& panel = *window.getPanel();

    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (int bar = 0; bar < 16; ++bar)
        for (int n : { 48, 60, 64, 67 })
            analysistest::addNote (events, 1, n + (bar % 2) * 5, 96, bar * 3840, 3800);
    const auto song = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dragged song.mid");
    ASSERT_TRUE (analysistest::writeMidi (song, 500000, events));

    XdndSource source;
    ASSERT_TRUE (source.ready());
    source.uriList = juce::URL (song).toString (false) + "\r\n";

    // Over the chain card, well inside the panel.
    const auto at = panel.localPointToGlobal (panel.progressionView.getBounds().getCentre());
    source.enter (target);
    ASSERT_TRUE (exchange (source, "XdndStatus"));
    source.position (target, at.x, at.y);
    ASSERT_TRUE (exchange (source, "XdndStatus"));
    EXPECT_TRUE (source.accepted);
    // The window may ask for the file list only after its answer: a dragging program keeps serving
    // it, or a loaded machine leaves the hover waiting for data nobody sends. The framework tells
    // the panel of data that came after the last position only at the next position, so the
    // pointer moves on by a pixel now and then, as a hand does.
    for (int waited = 0; waited < 5000 && !panel.fileHover; waited += 10)
    {
        testsupport::pumpMessages (10);
        source.serve ("XdndStatus");
        if (waited % 200 == 190)
            source.position (target, at.x + (waited / 200) % 2, at.y);
    }
    EXPECT_TRUE (panel.fileHover) << "the hover mark shows while the file is over the window";

    source.drop (target);
    ASSERT_TRUE (exchange (source, "XdndFinished"));
    // The framework hands the drop to the panel in a message of its own, after its answer.
    for (int waited = 0; waited < 5000 && panel.fileHover; waited += 10)
        testsupport::pumpMessages (10);
    EXPECT_FALSE (panel.fileHover);
    EXPECT_TRUE (panel::dropLogFile().loadFileAsString().contains ("files: " + song.getFullPathName()));

    // A short song's analysis can end while the drop's answer is still being exchanged, so the
    // file's name is looked for in the summary the analysis ends with, not in the busy caption.
    const auto openSummary = []() -> juce::AlertWindow*
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                return alert;
        return nullptr;
    };
    for (int waited = 0; waited < 60000 && openSummary() == nullptr; waited += 20)
        testsupport::pumpMessages (20);
    auto* summary = openSummary();
    ASSERT_NE (summary, nullptr) << "the analysis ends with its summary";
    EXPECT_TRUE (summary->getDescription().contains ("dragged song.mid")) << summary->getDescription();
    EXPECT_TRUE (panel.analysisBusyName.isEmpty());
    EXPECT_GT (chords::copyOfChain (editor.fixture.processor()).count, 0);
    summary->exitModalState (0);
    window.removeFromDesktop();
}
} // namespace paneldropwindowtests
