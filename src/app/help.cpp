// Help pages and the About box.
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/graphics.h"
#include "platform/video.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"

namespace {
// The text may be shorter than the width, or empty for a blank row, but not null: helpline builds
// a std::string from it.
struct HelpRow {
    const char* text;
    int width; // each row is padded with blanks to this width so it overwrites the window row
};
// Every page has to spell out all fifteen rows, blank ones as "". A row left out of the
// initialiser would get a null text, which helpline cannot turn into a string. The fifteen is
// repeated in helpline's range check and in showhelp's loop, so the three change together.
struct HelpPage {
    const char* title;
    HelpRow rows[15];
};

// The seven help pages: title, then fifteen rows of {text, width}.
const HelpPage kPages[7] = {
    {"[ GENERAL HELP ]",
     {
         {" After starting the program, the overview screen is visible, showing", 71},
         {" the three control loops and valves.  The buttons at the bottom of the", 71},
         {" screen allow control of the program via the mouse.  You may switch", 71},
         {" back and forth from the overview to the graphic plots of the", 71},
         {" individual loops.  To toggle execution of the simulation, press the", 71},
         {" button labelled Str/Stp.  The rest of the buttons allow changing", 71},
         {" the individual loop parameters.  The simulation must be stopped to", 71},
         {" change these parameters.  The parameters to be changed apply to the", 71},
         {" loop which is currently selected.", 71},
         {" When the overview screen is visible, you may click upon the two pumps", 71},
         {" to toggle their state on or off.  Clicking upon the valves will", 71},
         {" toggle the loop status between AUTO or MANL.", 71},
         {" A hi alarm for the level loop will turn off the input pump to the tank", 71},
         {" A lo alarm for the level loop will turn off the output pump to the tank", 72},
         {"", 71},
     }},
    {"[ LOOP HELP ]",
     {
         {"     Setpoint - Change the setpoint for the process", 71},
         {"", 71},
         {"     Process Value - Change the current process value", 71},
         {"", 71},
         {"     Process Output - Change the current process output", 71},
         {"", 71},
         {"", 71},
         {"     The two radio buttons allow you to place the loop in AUTO or", 71},
         {"     MANL mode.  When in AUTO, the loop will control to the current", 71},
         {"     setpoint value.  When the loop is in MANL, you may change the", 70},
         {"     process output.", 70},
         {"", 70},
         {"", 70},
         {"", 70},
         {"", 70},
     }},
    {"[ TUNING HELP ]",
     {
         {"   Proportional (PBand) - generates a control action proportional to", 71},
         {"                          the control error", 71},
         {"", 71},
         {"   Integral (Reset)     - generates a control action proportional to", 71},
         {"                          the integral of the control error", 71},
         {"", 71},
         {"   Derivative (Rate)    - generates a control action proportional to", 71},
         {"                          the derivative of the control error", 71},
         {"", 71},
         {"   Controller Deadband  - defines a range about the setpoint, within", 71},
         {"                          which the controller will not generate a", 71},
         {"                          corrective move to the valve", 71},
         {"", 70},
         {"", 70},
         {"", 70},
     }},
    {"[ LIMITS HELP ]",
     {
         {"     Setpoint Hi Limit - Enter the upper range for the setpoint", 71},
         {"", 71},
         {"     Setpoint Lo Limit - Enter the lower range for the setpoint", 71},
         {"", 71},
         {"     Process Value Hi Limit - Enter the upper range for the pv", 71},
         {"", 71},
         {"     Process Value Lo Limit - Enter the lower range for the pv", 71},
         {"", 71},
         {"     Process Output Hi Limit - Enter the upper range for the valve", 71},
         {"", 70},
         {"     Process Output Lo Limit - Enter the lower range for the valve", 70},
         {"", 70},
         {"     Loop Hi Alarm - Percent of total range at which hi alarm is made", 70},
         {"", 70},
         {"     Loop Lo Alarm - Percent of total range at which lo alarm is made", 70},
     }},
    {"[ SETUP HELP ]",
     {
         {" Time Constant   - sets the time response for the current valve", 71},
         {" Deadtime        - sets the deadtime for the current loop", 71},
         {" Controller Rate - rate (secs) used for control calculations (global)", 71},
         {" Simulation Rate - actual execution rate of the simulation (global)", 71},
         {" Zoom Factor     - compression factor for the graphics plot (global)", 71},
         {" Backlash        - defines amount of backlash present as % of output", 71},
         {" Stiction        - defines amount of stiction present as % of output", 71},
         {" White Noise     - defines amount of white noise present as % of output", 71},
         {" Valve           - selection of control valve for the selected loop", 71},
         {" Units           - changes units used in input of tuning parameters", 71},
         {" Log Data        - logs specified # of points to specified file", 71},
         {" Sine Wave       - injects a sine wave into input of current loop", 71},
         {" Amplitude       - specifies amplitude of sine wave", 71},
         {" Period          - specifies period of sine wave in seconds", 71},
         {" Tank Volume     - specifies the total volume in gallons of the tank", 71},
     }},
    {"[ AUTOTUNE HELP FOR 1ST ORDER LOOPS]",
     {
         {"", 71},
         {"  The AutoTune function will calculate suggested tuning parameters", 71},
         {"  based on the current process dynamics for the loop.  The tuning", 71},
         {"  is based on Lambda tuning principles (PI control).  You may", 71},
         {"  experiment with different Lambda values by changing the value of", 71},
         {"  Lambda and pressing the Recalculate button.", 71},
         {"", 71},
         {"  Various dynamic properties are calculated and displayed, see the", 71},
         {"  Korval.doc file for further explanation of these variables.", 71},
         {"", 71},
         {"  The loop follows Lambda closely while Lambda is at least about 1.5", 71},
         {"  times the dead time.  A shorter Lambda leaves it slower than Lambda", 71},
         {"  and overshooting a little.  The Suggested Lambda is never below twice", 71},
         {"  the dead time; the Aggressive Lambda (the time constant) may be, on a", 71},
         {"  loop whose dead time is longer than its time constant.", 71},
     }},
    {"[ AUTOTUNE HELP FOR INTEGRATING LOOPS]",
     {
         {"", 71},
         {"  The AutoTune function will calculate suggested tuning parameters", 71},
         {"  based on the current process dynamics for the loop and the Allowed", 71},
         {"  Level Variation.  You may enter different values for Lambda, Setpoint", 71},
         {"  Variation, and Load Variation.  Setpoint Variation is the amount of", 71},
         {"  variation allowable (in percent of full scale) from setpoint", 71},
         {"  disturbances.  Load Variation is the amount of variation allowable", 71},
         {"  (in percent of full scale) from load disturbances.  After entering", 71},
         {"  new values, press the Recalculate button.", 71},
         {"", 71},
         {"  Various dynamic properties are calculated and displayed.  See the", 71},
         {"  Korval.doc file for further explanation of these variables.", 71},
         {"", 71},
         {"  The valves set the tank's flows in whole percents: the level may rest", 71},
         {"  a little off its setpoint until the integral moves its valve a step.", 71},
     }},
};

// The pages of the TOOLS menu's dialogs, by help number.
struct ToolPage {
    // Has to lie outside 1..7: pageof answers those from kPages before it looks here, so a tool
    // page numbered 5 would not be found.
    int id;
    HelpPage page;
};
const ToolPage kToolPages[] = {
    {11,
     {"[ IDENTIFY MODEL HELP ]",
      {
          {"", 71},
          {"  Identify fits a process model to a bump test of the selected loop.", 71},
          {"  Let the plant settle, put the loop in MANL, change its output by", 71},
          {"  at least 1 % of range (10 % is a good bump), run the simulation", 71},
          {"  until the process value has settled, stop it and choose Identify.", 71},
          {"  The last such output step is found in the loop's recent history;", 71},
          {"  you may instead type the window to fit (From and To, in seconds of", 71},
          {"  simulation time) and press ReFit.  Last Step goes back to the step.", 71},
          {"", 71},
          {"  Pressure and flow get a first order plus dead time model (gain,", 71},
          {"  time constant, dead time); the level an integrator plus dead time.", 71},
          {"  Fit Error is the RMS misfit in % of the PV range.  OK keeps the", 71},
          {"  model for AutoTune and Compare tunings until the next Read or Reset.", 71},
          {"  A note under the figures (a loop still moving, a PV at a range", 71},
          {"  limit, a pump off, noise, a sine) says when such a fit can be wrong.", 71},
      }}},
    {12,
     {"[ COMPARE TUNINGS HELP ]",
      {
          {"", 71},
          {"  Compare tunings lists the PI (and PID) settings that published rules", 71},
          {"  give for the model AutoTune would use: lambda (at the Lambda shown),", 71},
          {"  SIMC, AMIGO, Ziegler-Nichols and Cohen-Coon for the pressure and flow", 71},
          {"  loops; lambda, SIMC and Ziegler-Nichols for the level.  n/a marks a", 71},
          {"  rule that cannot be used with this model (most need a dead time).", 71},
          {"", 71},
          {"  Beside each row a copy of the whole plant, noise off, is run ahead", 71},
          {"  with those settings: overshoot, 2 % settling time and IAE of a", 71},
          {"  setpoint step of 10 % of range (up or down, whichever leaves the", 71},
          {"  output more room), and the peak deviation and IAE of a load step", 71},
          {"  of 10 % of output.  The running plant is not changed.", 71},
          {"  OK puts the marked row's settings into the loop; Space marks a row.", 71},
          {"", 71},
          {"  no rest: still moving when its run ended.  IAE: until it rests.", 71},
      }}},
    {13,
     {"[ SCORE HELP ]",
      {
          {"", 71},
          {"  SCORE measures the selected loop's response to its last setpoint", 71},
          {"  change in AUTO, output step in MANL or load (an output that moves", 71},
          {"  it, a pump, its PV set by hand) while running; it may stay open.", 71},
          {"", 71},
          {"  IAE, ISE: the integral of |SP - PV| and of (SP - PV)^2 over time.", 71},
          {"  Overshoot: past the new value, in % of the change.  Rise Time: from", 71},
          {"  10 % to 90 % of the change.  Settling Time: until the PV stays", 71},
          {"  within 2 % of the change.  After a load change: Peak Deviation", 71},
          {"  from the setpoint, and Recovery Time until the PV stays within", 71},
          {"  2 % of the PV range of the setpoint.  Valve Travel: the sum of", 71},
          {"  the output's moves.  Settled: once the PV has stayed in its band", 71},
          {"  half as long as it took to get there (an output step, whose end is", 71},
          {"  known only from where the PV got to: for the second half).", 71},
          {"  A Reset, a Read, a new rate or zoom starts the measuring afresh.", 71},
      }}},
};

// The page of a help number: 1..7 the main program's pages, then the tools' own; null for others.
const HelpPage* pageof(int helpid) {
    // Help numbers start at 1 and the table at 0: number 1 gives kPages[0], number 7 gives
    // kPages[6]. A page added to kPages needs this upper bound raised with the array size.
    if (helpid >= 1 && helpid <= 7) return &kPages[helpid - 1];
    // The loop variable must stay a reference. The address returned points into the static table
    // and remains valid; taken from a copy it would dangle as soon as the function returned.
    for (const ToolPage& t : kToolPages)
        if (t.id == helpid) return &t.page;
    // An unknown number is not an error further on: helptitle passes the null along, helpline
    // gives an empty string, and showhelp opens a page with nothing but its OK button.
    return nullptr;
}

// Precondition: text is no longer than width. The subtraction is unsigned, so a longer text would
// wrap round to a huge left margin. An odd blank goes to the right: 21 characters in 38 leave 17
// blanks, 8 before the text and 9 after it.
std::string centred(const std::string& text, size_t width) {
    const size_t left = (width - text.size()) / 2;
    std::string line(left, ' ');
    line += text;
    line.resize(width, ' ');
    return line;
}

// Waits on the modal page until Enter, Esc or its OK button; OK has the focus, so Space
// presses it as in every dialog.
void waitok() {
    // Filled by s_getkey but not looked at: a click on OK arrives as the button's own code,
    // KEY_ENTER, so the key alone decides.
    Mouse_State state{};
    for (;;) {
        const auto key = s_getkey(&state);
        if (key == KEY_ENTER || key == KEY_ESC || key == KEY_SPACE) return;
    }
}
} // namespace

// The string belongs to the static page table, so the caller neither frees it nor needs to copy
// it. Null means there is no page with this number, and callers have to test for it.
const char* helptitle(int helpid) {
    const HelpPage* p = pageof(helpid);
    return p ? p->title : nullptr;
}

// Rows count from 1, as they do in the window, hence the row - 1 below. An unknown help number or
// a row outside 1..15 gives an empty string, whereas a blank row of a real page gives a full row
// of blanks.
std::string helpline(int helpid, int row) {
    const HelpPage* p = pageof(helpid);
    if (p == nullptr || row < 1 || row > 15) return {};
    const HelpRow& r = p->rows[row - 1];
    std::string line(r.text);
    // Makes the row exactly r.width characters: "" with width 71 becomes 71 blanks. The same call
    // cuts a text that is longer than its width, so a lengthened row needs its width checked too.
    line.resize(static_cast<size_t>(r.width), ' ');
    return line;
}

// Row 4 has no case and comes out of the default as blanks, like a row number outside the box.
// showabout can therefore draw rows 1 to 5 in a plain loop without testing for gaps.
std::string aboutline(int row) {
    switch (row) {
    case 1:
        return centred("KORVAL", 38);
    case 2:
        // Padded by hand instead of by centred, so an edit of the text has to keep the length of
        // the literal.
        return "                 by                   ";
    case 3:
        return centred("the KORVAL developers", 38);
    case 5:
        return centred("of the KORVAL project", 38);
    default:
        return std::string(38, ' ');
    }
}

namespace {
// Carries what openpage took from the screen to the closepage that puts it back. Each opened page
// needs its own, living until it is closed. When openpage fails, under is still null and cells is
// empty.
struct Page {
    Window w = nullptr;
    // Owned by the page and freed in closepage. Null means no pixels were kept, and closepage then
    // leaves the screen as closing the window drew it.
    Graph_Save under = nullptr;
    std::vector<uint16_t> cells; // what each screen cell showed when the page opened
};

// Reads the whole text screen row by row, so cell (c, r) is at r * cols + c; closepage turns an
// index back into a position by the same rule. Two such snapshots compare cell by cell only while
// the screen size is the same.
std::vector<uint16_t> showncells() {
    const int cols = pc::video_cell_columns(), rows = pc::video_cell_rows();
    std::vector<uint16_t> cells(static_cast<size_t>(cols) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            uint8_t ch = 0, attr = 0;
            pc::video_get_cell(c, r, &ch, &attr);
            // Character in the low byte, attribute in the high one: 0x41 with attribute 0x1F gives
            // 0x1F41. A change of colour alone thus counts as a changed cell. The shift binds
            // tighter than the or, so only attr is moved.
            cells[static_cast<size_t>(r) * cols + c] = static_cast<uint16_t>(ch | attr << 8);
        }
    return cells;
}

// Opens a page hidden, keeps the pixels it will cover and then shows it: a dialog that opened
// the page goes on with the plot or overview around it as it was.
bool openpage(int16_t col, int16_t row, int16_t width, int16_t height, Page* page) {
    // The previous setting is kept and put back straight after w_open, before its result is
    // tested. Otherwise a failed open would leave later windows opening hidden as well.
    const int shown = d_change(D_WDISPLAY, 0);
    page->w = w_open(col, row, width, height);
    d_change(D_WDISPLAY, static_cast<Uword>(shown));
    // Nothing has been saved or shown at this point, so the callers just return and must not call
    // closepage.
    if (page->w == nullptr) return false;
    // Pixels and cells are both taken while the window is still hidden. After w_on they would hold
    // the page itself, and closing would paint it back.
    page->under = g_save_all(page->w);
    page->cells = showncells();
    w_on(page->w);
    return true;
}

// The kept pixels go back where the cells beneath are as they were. Cells written while the
// page was open (behind SCORE the plant runs on: its figures, the status rows' times) keep
// what closing the page drew, or they would show the old text until it next changed.
void closepage(Page& page) {
    // The window closes first, so that the snapshot below shows the cells as they are without the
    // page. Anything that differs from page.cells then changed while the page was open. This runs
    // once per page: the handles in it are not reset afterwards.
    w_close(page.w);
    if (page.under == nullptr) return;
    const std::vector<uint16_t> now = showncells();
    const int cols = pc::video_cell_columns(), rows = pc::video_cell_rows();
    // Size of a text cell in pixels: a screen 640 wide with 80 columns gives 8. A zero count gives
    // size 0 instead of a division by zero, and the search for changed cells is then skipped.
    const int cw = cols > 0 ? pc::video_width() / cols : 0;
    const int ch = rows > 0 ? pc::video_height() / rows : 0;
    // One changed cell: its top left corner in screen pixels and its picture in the form getimage
    // writes and putimage reads.
    struct Drawn {
        int x, y;
        std::vector<uint8_t> image;
    };
    std::vector<Drawn> drawn;
    // The cell positions below are screen pixels, while the graphics calls count from the
    // viewport's corner. The full screen is therefore made the viewport, and the one in force is
    // remembered for the end.
    viewporttype view{};
    getviewsettings(&view);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    // Hidden before the first getimage, or the pointer's picture could be copied along with a cell
    // and stamped back on the screen.
    s_hidepointer();
    // If the number of cells changed while the page was open, equal indexes no longer mean equal
    // places. No cell is picked out then, and the kept pixels go back as they are.
    if (now.size() == page.cells.size() && cw > 0 && ch > 0)
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == page.cells[i]) continue;
            // With 80 columns and cells of 8 by 16 pixels, index 165 is column 5 of row 2, so its
            // corner is (40, 32). The corners passed on are inclusive, hence the - 1: this cell
            // ends at (47, 47).
            const int x = static_cast<int>(i % cols) * cw, y = static_cast<int>(i / cols) * ch;
            Drawn d{x, y, std::vector<uint8_t>(imagesize(x, y, x + cw - 1, y + ch - 1))};
            getimage(x, y, x + cw - 1, y + ch - 1, d.image.data());
            drawn.push_back(std::move(d));
        }
    // Has to come after the loop above and before the one below. It paints old pixels over the
    // changed cells too, so their new pictures must already be saved, and are put back on top
    // afterwards.
    g_restore(page.under);
    g_free(page.under);
    for (const Drawn& d : drawn)
        putimage(d.x, d.y, d.image.data(), COPY_PUT);
    s_showpointer();
    setviewport(view.left, view.top, view.right, view.bottom, view.clip);
}
} // namespace

// Also reached from the dialogs through shell.showhelp. Keys typed ahead are dropped first, or a
// waiting Enter would close the page at once. The call returns only when the page has been
// dismissed, or at once if its window cannot be opened.
void showhelp(int helpid) {
    k_flush();
    Page page;
    if (!openpage(2, 2, 73, 20, &page)) return;
    Window w = page.w;
    s_wlimit(w);
    // The button sends KEY_ENTER, one of the keys waitok ends on, so a click and the Enter key
    // take the same path. Row 18 lies below the last text row, 15.
    Control ok = c_add_button(w, "  OK  ", 34, 18, KEY_ENTER, 0);
    if (const char* title = helptitle(helpid)) {
        w_umessage(w, title);
        for (int row = 1; row <= 15; ++row)
            w_putsat(w, 1, row, helpline(helpid, row).c_str());
    }
    c_change(ok, CI_FOCUS, 1, 1);
    waitok();
    closepage(page);
    // Lifts the limit set on the page's window above, which no longer exists once closepage has
    // run. The early return needs no such call because the limit is not yet set there.
    s_wlimit(nullptr);
}

// Goes through the same steps as showhelp and needs them in the same order: flush, open, limit,
// draw, wait, close, lift the limit. Only the box size and the text differ, the rows coming from
// aboutline instead of a help page.
void showabout() {
    k_flush();
    Page page;
    if (!openpage(15, 10, 40, 10, &page)) return;
    Window w = page.w;
    s_wlimit(w);
    Control ok = c_add_button(w, "  OK  ", 17, 8, KEY_ENTER, 0);
    w_umessage(w, "[ ABOUT ]");
    for (int row = 1; row <= 5; ++row)
        w_putsat(w, 1, row, aboutline(row).c_str());
    c_change(ok, CI_FOCUS, 1, 1);
    waitok();
    closepage(page);
    s_wlimit(nullptr);
}
