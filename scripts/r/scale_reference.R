# Reference figures for data whose values are large or small beside their
# spread: the same fit must come out whatever the origin and the units.
#
# Writes, under tests/data/scale/, pairs of data files in the program's
# format that hold the same observations in another origin or other units,
# and for each model the figures of its exact LAD fit in the format of
# tests/data/engine (see engine_reference.R): quantreg's rq(method = "br")
# minimum, the coefficients of the optimal vertex, fitted values and
# residuals, and the standard errors, t-values and probabilities by the
# program's formulas: the residuals of the k + 1 observations the fit passes
# through are zero and left out, tau = n (w[h + f] - w[h - f]) / (4 f) from the
# others, the slopes' part of (X'X)^-1 is the inverse of the cross products
# about the means, the intercept's is 1/n + m' C^-1 m, and pt.
#
# Every figure is computed on the centred and scaled data, where double
# precision is ample, and mapped back; R's fit of the raw data, where rq can
# make one, only confirms the minimum. The tests read the files; they never run R.
#
# Run from the repository root:  Rscript scripts/r/scale_reference.R

suppressPackageStartupMessages(library(quantreg))

out_dir <- file.path("tests", "data", "scale")
dir.create(out_dir, recursive = TRUE, showWarnings = FALSE)

number_text <- function(x) ifelse(is.na(x), "NA", formatC(x, format = "e", digits = 16))

# Writes the lines of a data file (names row first) and returns the values
# as R reads them back.
write_data_file <- function(file, comment, names, rows) {
  lines <- c(paste("!!", comment), paste(names, collapse = " "),
             vapply(rows, function(r) paste(r, collapse = " "), ""), "END")
  stopifnot(all(nchar(lines) <= 120))
  writeLines(lines, file.path(out_dir, file))
  frame <- as.data.frame(do.call(rbind, lapply(rows, as.numeric)))
  names(frame) <- names
  frame
}

# Decimal texts of integers scaled by 10^-decimals (exact: only the point moves).
scaled_text <- function(units, decimals) {
  negative <- units < 0
  digits <- formatC(abs(units), format = "f", digits = 0, width = decimals + 1, flag = "0")
  text <- if (decimals > 0) {
    paste0(substr(digits, 1, nchar(digits) - decimals), ".",
           substr(digits, nchar(digits) - decimals + 1, nchar(digits)))
  } else {
    paste0(digits, strrep("0", -decimals))
  }
  ifelse(negative, paste0("-", text), text)
}

# The exact LAD fit of y on X (intercept first) and the program's figures.
lad_figures <- function(X, y) {
  n <- nrow(X)
  p <- ncol(X)
  k <- p - 1
  centre <- c(0, apply(X[, -1, drop = FALSE], 2, median))
  scale <- c(1, apply(abs(sweep(X[, -1, drop = FALSE], 2, centre[-1])), 2, max))
  Xc <- cbind(1, sweep(sweep(X[, -1, drop = FALSE], 2, centre[-1]), 2, scale[-1], "/"))
  fit <- rq.fit(Xc, y, tau = 0.5, method = "br")
  through <- order(abs(fit$residuals))[1:p]
  beta_c <- qr.solve(Xc[through, , drop = FALSE], y[through], tol = 1e-14)
  residuals <- as.vector(y - Xc %*% beta_c)
  residuals[through] <- 0
  others <- setdiff(seq_len(n), through)
  inside <- which(fit$dual > 1e-9 & fit$dual < 1 - 1e-9)
  unique <- length(inside) == p && setequal(inside, through) &&
    all(abs(residuals[others]) > 1e-7 * max(abs(y - median(y))))
  slopes <- beta_c[-1] / scale[-1]
  coefficients <- c(beta_c[1] - sum(slopes * centre[-1]), slopes)
  objective <- sum(abs(residuals))
  # On the raw data rq itself may find the design singular (the five
  # observations near 1E8); where it does fit, it reaches no lower minimum.
  raw <- tryCatch(rq.fit(X, y, tau = 0.5, method = "br"), error = function(e) NULL)
  if (is.null(raw)) {
    cat("  rq on the raw data: singular design\n")
  } else {
    stopifnot(sum(abs(raw$residuals)) >= objective * (1 - 1e-9))
  }

  kept <- sort(residuals[others])
  m <- length(kept)
  h <- if (m %% 2 == 1) (m + 1) %/% 2 else m %/% 2
  f <- max(1, m %/% 6)
  stopifnot(h - f >= 1)
  tau <- n * (kept[h + f] - kept[h - f]) / (4 * f)
  means <- colMeans(X[, -1, drop = FALSE])
  D <- sweep(X[, -1, drop = FALSE], 2, means)
  inverse <- solve(crossprod(D))
  se <- c(sqrt(1 / n + as.numeric(t(means) %*% inverse %*% means)), sqrt(diag(inverse))) * tau
  t_values <- coefficients / se
  list(objective = objective, unique = unique, coefficients = coefficients,
       fitted = y - residuals, residuals = residuals, residual_scale = tau,
       std_errors = se, t_values = t_values,
       probabilities = 2 * pt(-abs(t_values), n - k - 1),
       medians = apply(cbind(X[, -1, drop = FALSE], y), 2, median),
       determination = 1 - objective / sum(abs(y - median(y))))
}

write_expected <- function(case, data_file, frame, dependent, explaining, note) {
  X <- cbind(1, as.matrix(frame[, explaining, drop = FALSE]))
  y <- frame[[dependent]]
  r <- lad_figures(X, y)
  lines <- c(
    paste("#", note),
    paste("data", data_file),
    paste("model", dependent, paste(explaining, collapse = " ")),
    paste("observations", nrow(frame)),
    paste("complete", nrow(frame)),
    paste("objective", number_text(r$objective)),
    paste("unique", as.integer(r$unique)),
    paste("coefficients_comparable", 1),
    paste("intercept", number_text(r$coefficients[1])),
    paste("coefficients", paste(number_text(r$coefficients[-1]), collapse = " ")),
    paste("fitted", paste(number_text(r$fitted), collapse = " ")),
    paste("residuals", paste(number_text(r$residuals), collapse = " ")),
    paste("medians", paste(number_text(r$medians), collapse = " ")),
    paste("determination_available", 1),
    paste("determination", number_text(r$determination)),
    paste("std_errors_available", 1),
    paste("residual_scale", number_text(r$residual_scale)),
    paste("intercept_std_error", number_text(r$std_errors[1])),
    paste("std_errors", paste(number_text(r$std_errors[-1]), collapse = " ")),
    paste("intercept_t", number_text(r$t_values[1])),
    paste("t_values", paste(number_text(r$t_values[-1]), collapse = " ")),
    paste("intercept_prob", number_text(r$probabilities[1])),
    paste("probabilities", paste(number_text(r$probabilities[-1]), collapse = " ")))
  writeLines(lines, file.path(out_dir, paste0(case, ".expected")))
  cat(sprintf("%-10s n=%2d k=%d objective=%.10g unique=%d tau=%.6g se=%s\n", case, nrow(frame),
              length(explaining), r$objective, r$unique, r$residual_scale,
              paste(formatC(r$std_errors, format = "g", digits = 6), collapse = " ")))
}

# ---- the data sets ---------------------------------------------------------------------

# Five observations near 1E8: the fit passes through observations 1 and 5.
five <- write_data_file("five.dat", "Five observations near 1E8", c("X", "Y"),
                        list(c("99999999.61", "1.04"), c("100000000.05", "4.86"),
                             c("99999999.83", "4.39"), c("99999999.83", "1.6"),
                             c("100000000.06", "4.38")))
write_expected("five", "five.dat", five, "Y", "X", "five observations near 1E8")

set.seed(20261223)

# 30 observations, and the same with 1E8 added to X.
n <- 30
x <- sample(-500:500, n, replace = TRUE)           # hundredths
y <- round(300 + 0.8 * x + 100 * rt(n, df = 3))    # hundredths
centred <- write_data_file("centred.dat", "30 observations, X about 0", c("X", "Y"),
                           lapply(1:n, function(i) c(scaled_text(x[i], 2), scaled_text(y[i], 2))))
shifted <- write_data_file("shifted.dat", "The same 30 observations with 1E8 added to X",
                           c("X", "Y"),
                           lapply(1:n, function(i) c(scaled_text(x[i] + 1e10, 2),
                                                     scaled_text(y[i], 2))))
write_expected("centred", "centred.dat", centred, "Y", "X", "30 observations, X about 0")
write_expected("shifted", "shifted.dat", shifted, "Y", "X", "the same with X about 1E8")

# 25 observations of two variables in units of 1, and the same in units of 1E-5.
n <- 25
x1 <- sample(1:300, n, replace = TRUE)             # hundredths
x2 <- sample(-100:100, n, replace = TRUE)
y <- round(150 + 0.6 * x1 - 1.1 * x2 + 20 * rt(n, df = 4))
rows <- function(decimals) {
  lapply(1:n, function(i) c(scaled_text(x1[i], decimals), scaled_text(x2[i], decimals),
                            scaled_text(y[i], decimals)))
}
unit <- write_data_file("unit.dat", "25 observations in units of 1", c("X1", "X2", "Y"), rows(2))
small <- write_data_file("small.dat", "The same in units of 1E-5", c("X1", "X2", "Y"), rows(7))
write_expected("unit", "unit.dat", unit, "Y", c("X1", "X2"), "units of 1")
write_expected("small", "small.dat", small, "Y", c("X1", "X2"), "units of 1E-5")

# A variable near 1E9 (a population) beside an ordinary one.
n <- 28
population <- round(runif(n, 2e8, 1.8e9))
rate <- sample(200:900, n, replace = TRUE)          # tenths
y <- round(100 * (12 + 3e-9 * population + 0.05 * rate + 0.8 * rt(n, df = 4)))  # hundredths
big <- write_data_file("big.dat", "A population near 1E9 beside a rate",
                       c("POPULATION", "RATE", "Y"),
                       lapply(1:n, function(i) c(formatC(population[i], format = "d"),
                                                 scaled_text(rate[i], 1), scaled_text(y[i], 2))))
write_expected("big", "big.dat", big, "Y", c("POPULATION", "RATE"),
               "a variable near 1E9 beside an ordinary one")
