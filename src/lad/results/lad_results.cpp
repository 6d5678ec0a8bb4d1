/*
 * Fills one shared result from the solved tableau and the data, in an order that lets later steps
 * read what earlier ones stored.
 */
#include "lad/lad.h"
#include "lad/results/fit_ranges.h"

StdErrorsNote compute_lad_results(const DataMatrix& data, LadWork& work)
{
    const ModelSpec& model = work.model;
    LadResult& result = work.result;
    check_lp_accuracy(work.tableau, work.snapshot, work, result);
    extract_estimates(work.tableau, model, result);
    compute_means(data, model, result);
    compute_medians(data, model, work, result);
    compute_fit(data, model, result);
    compute_fit_ranges(data, work);
    // Needs the means and compute_fit's residuals, exactly 0 where the fit passes; its t-values
    // feed compute_probabilities.
    const StdErrorsNote note = compute_standard_errors(data, model, work, result);
    compute_probabilities(model, result);
    return note;
}
