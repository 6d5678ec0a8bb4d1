#pragma once
// The ranges of the estimates over all the fits with the least sum of
// absolute residuals, when the fit the simplex reached is not the only one
// (see fit_ranges.cpp). Arithmetic only, in a work area of its own.

#include "data/data_matrix.h"
#include "lad/lad_work.h"

// A deviation column of the optimal tableau whose criterion is not below
// minus this may enter at no cost (the criteria of deviation columns lie
// between -2 and 0 and are checked to about 1E-12).
constexpr Real FACE_CRITERION_TOLERANCE = 1e-9;
// A range narrower than this share of its scale is a single point: the data
// are centred and scaled so that the dependent variable spreads over 1 and
// each explaining variable over 1, and a range of a coefficient is measured
// by how far it moves the fitted values.
constexpr Real FIT_RANGE_SHARE = 1e-9;
// Every corner of the face must reach the least sum within this share of
// the terms the sum is made of.
constexpr Real FACE_SUM_SHARE = 1e-12;
// Data far from their origin for their spread (2000000.1 and 2000000.2)
// keep fewer digits of it: the three tolerances above are raised to this
// multiple of the rounding of the largest value of a variable in units of
// its spread, and the criterion's tolerance at most to the screen's.
constexpr Real FACE_PRECISION_MULTIPLE = 1e3;
// Where no observation on the fit has a deviation column of criterion above
// minus this and every coefficient has a basic column, the fit is unique.
constexpr Real FACE_SCREEN_TOLERANCE = 1e-3;

using FaceReal = long double;

struct FitRangeWork {
    int m = 0;  // complete observations
    int p = 0;  // coefficients, the intercept first
    // The centred and scaled data: x[r][0] = 1, x[r][j] = (x - centre[j]) / scale[j].
    FaceReal x[MAX_LP_ROWS + 1][MAX_VARIABLES] = {};
    FaceReal y[MAX_LP_ROWS + 1] = {};
    FaceReal centre[MAX_VARIABLES] = {};
    FaceReal scale[MAX_VARIABLES] = {};
    FaceReal y_centre = 0;
    FaceReal y_scale = 1;
    // The rounding of the data in units of their spread, and the tolerances
    // of the task at hand (see the constants above).
    Real precision = 0;
    Real criterion_tolerance = FACE_CRITERION_TOLERANCE;
    Real range_share = FIT_RANGE_SHARE;
    Real sum_share = FACE_SUM_SHARE;
    Real slack_share = 0;
    Real rate_tolerance = 0;
    Real gain_tolerance = 0;
    Real singular_share = 0;
    // The side of the fit each observation may take on the face: +1 a
    // residual >= 0, -1 a residual <= 0, 0 on the fit.
    int side[MAX_LP_ROWS + 1] = {};
    FaceReal row_size[MAX_LP_ROWS + 1] = {};  // |x[r]|
    // Of each observation off the corner's constraints: its slack (the
    // distance of its residual from 0, to its side) and its rate along the
    // direction of the step in hand.
    FaceReal slack[MAX_LP_ROWS + 1] = {};
    FaceReal slack_terms[MAX_LP_ROWS + 1] = {};  // the size of the terms of the slack
    FaceReal rate[MAX_LP_ROWS + 1] = {};
    // The constraints that hold the current corner: an observation r (1..m)
    // on the fit, or -(j + 1) for coefficient j held at its value; their
    // rows and right-hand sides, the columns of the inverse of the rows
    // (direction[q]: the direction that leaves constraint q and keeps the
    // others, stored whole) and the corner.
    int active[MAX_VARIABLES] = {};
    bool in_active[MAX_LP_ROWS + 1] = {};
    FaceReal row[MAX_VARIABLES][MAX_VARIABLES] = {};
    FaceReal rhs[MAX_VARIABLES] = {};
    FaceReal direction[MAX_VARIABLES][MAX_VARIABLES] = {};
    FaceReal point[MAX_VARIABLES] = {};
    FaceReal corner_sum = 0;  // the least sum at the corner reached, scaled
    FaceReal sum_terms = 0;   // ... and the terms it is made of
    // What the last compute_fit_ranges did (for tests and the benchmark):
    // whether the tableau let it look for a face, and the pivots on the face.
    bool searched = false;
    int pivots = 0;
};

// After compute_fit: sets result.fit_unique and, when another fit reaches
// the same least sum, result.range_low and result.range_high of every
// estimate (the intercept at 0). Reads the optimal tableau's basis and
// criteria, the model and the estimates; changes no other result.
void compute_fit_ranges(const DataMatrix& data, LadWork& work);
