// Key F and `--fit`: the smallest whole Scale at which everything the repaint
// draws from the files (the milling path with its travel moves unless they
// are hidden, and the holes as placed with the drill offset and mirroring,
// with the first hole's cross)
// fits the client area below the text rows, and the pan that centres it there.
#pragma once

#include <cstdint>

#include "input/board_script.h"
#include "render/preview_state.h"
#include "view/view.h"

// The free margin around the job, in pixels, and the rows kept for text: the
// status line, the two help lines and the readout, then one row per problem.
constexpr int FitMargin = 10;
constexpr int FitTextRowsBottom = 90;

// The pen positions of one repaint's plot, in plot thou exactly as the job
// plotter forms them (mirrored as the view is, the drill offset applied).
struct JobBounds {
    // Both ends of every line of some length drawn for the path and between
    // the holes (the travel moves among them only when they are shown). (A line leaves out its last pixel, so where no other line
    // starts there the fit keeps a pixel more room than the picture needs.)
    bool AnyMove = false;
    int64_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    bool AnyHole = false;  // the centres of the holes
    int64_t HoleMinX = 0, HoleMaxX = 0, HoleMinY = 0, HoleMaxY = 0;
    int64_t FirstHoleX = 0, FirstHoleY = 0;  // where the start cross is drawn
    JobProblemsRecord Readings;          // how the readings ended
};

// One more reading of the board script (both passes, as the repaint reads
// it) and of its drill file; the readers print their messages as ever.
JobBounds ReadJobBounds(const char* scriptPath, const View& view);

// Client pixels, Right and Bottom left out.
struct PixelBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// The part of a client area the job is fitted into: below the text rows and
// problemRows problem rows, FitMargin inside the other three edges.
PixelBox FitBox(int clientWidth, int clientHeight, int problemRows);

struct ViewFit {
    bool Found = false;
    int Scale = 1;
    int XOffset = 0;
    int YOffset = 0;
};
// The smallest Scale from 1 up at which every pixel drawn for the job lies in
// box, and the pan that centres the drawn pixels there (an odd pixel left
// over stays right of and below the job). Not found for an empty job, an empty box, or a
// job that fits at no Scale.
ViewFit FitJobToBox(const JobBounds& job, const PixelBox& box);

// Key F: reads the files of the current board, fits the job to a client
// area of that size below the text rows and the problem rows the frame will
// show, and sets Scale, XOffset and YOffset (an empty job, or one that fits
// nowhere, keeps them). Drops the note about the view. Returns the fit.
ViewFit FitViewToClient(int clientWidth, int clientHeight);
