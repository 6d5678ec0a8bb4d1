# Reference figures for the LAD engine's tests.
#
# Writes, under tests/data/engine/, data files in the program's format (a
# names row, one observation per row, "#" for a missing value, numbers in
# plain fixed notation) and, for each model, the figures R gives for it:
# the minimum sum of absolute residuals and the coefficients, fitted values
# and residuals of quantreg's rq(method = "br") fit, whether that optimum is
# unique, and the standard errors, t-values and probabilities computed by the
# program's own formulas from that fit (tau from the order statistics of the
# non-zero residuals, scaled by the number of complete observations n;
# (X'X)^-1; pt).
#
# The tests read the files; they never run R. Run from the repository root:
#     Rscript scripts/r/engine_reference.R

suppressPackageStartupMessages(library(quantreg))

out_dir <- file.path("tests", "data", "engine")
dir.create(out_dir, recursive = TRUE, showWarnings = FALSE)

EPS_TINY <- 5e-9     # residuals below this count as zero for the standard errors
LINE_ROOM <- 118     # a physical line holds at most 126 characters

# ---- data files ----------------------------------------------------------------

# Each column with its own number of decimals; NA becomes "#".
column_text <- function(x, decimals) {
  text <- formatC(x, format = "f", digits = decimals)
  text[is.na(x)] <- "#"
  stopifnot(!any(grepl("[eE]", text)))
  text
}

# Writes the file and returns the values as the program reads them.
write_data_file <- function(file, comment, frame, decimals) {
  stopifnot(ncol(frame) <= 20, nrow(frame) <= 80,
            all(grepl("^[A-Z][A-Z0-9]{0,9}$", names(frame))))
  columns <- mapply(column_text, frame, decimals, SIMPLIFY = FALSE)
  lines <- c(paste("!!", comment), paste(names(frame), collapse = " "))
  for (i in seq_len(nrow(frame))) {
    current <- ""
    for (item in vapply(columns, function(col) col[i], "")) {
      candidate <- if (current == "") item else paste(current, item)
      if (nchar(candidate) > LINE_ROOM) {
        lines <- c(lines, paste(current, "&"))
        current <- item
      } else {
        current <- candidate
      }
    }
    lines <- c(lines, current)
  }
  writeLines(c(lines, "END"), file.path(out_dir, file))
  back <- as.data.frame(lapply(columns, function(col) suppressWarnings(as.numeric(col))))
  names(back) <- names(frame)
  back
}

# ---- figures -------------------------------------------------------------------------

number_text <- function(x) ifelse(is.na(x), "NA", formatC(x, format = "e", digits = 16))

# rq's fit, its uniqueness, and the fit evaluated exactly at its vertex: the
# coefficients solved from the k + 1 observations through which it passes.
lad_fit <- function(X, y) {
  fit <- rq.fit(X, y, tau = 0.5, method = "br")
  p <- ncol(X)
  inside <- which(fit$dual > 1e-9 & fit$dual < 1 - 1e-9)
  through <- order(abs(fit$residuals))[1:p]
  coefficients <- fit$coefficients
  if (qr(X[through, , drop = FALSE])$rank == p) {
    coefficients <- qr.solve(X[through, , drop = FALSE], y[through], tol = 1e-14)
  }
  residuals <- as.vector(y - X %*% coefficients)
  # The primal optimum is unique when the dual values of the k + 1 observations
  # it passes through lie strictly inside (0, 1) and the others are not 0.
  others <- setdiff(seq_along(y), through)
  # A perfect fit of a design of full rank is unique as well.
  unique <- length(inside) == p && setequal(inside, through) &&
    all(abs(residuals[others]) > 1e-7 * max(1, abs(y)))
  if (sum(abs(residuals)) <= 1e-9 * max(1, abs(y)) && qr(X)$rank == p) unique <- TRUE
  list(coefficients = as.vector(coefficients), residuals = residuals,
       fitted = as.vector(X %*% coefficients), objective = sum(abs(residuals)),
       rq_objective = sum(abs(fit$residuals)), unique = unique)
}

# Standard errors, t-values and probabilities by the program's formulas.
program_errors <- function(X, fit) {
  n <- nrow(X)
  k <- ncol(X) - 1
  kept <- numeric(0)
  dropped <- 0
  for (r in fit$residuals) {
    if (abs(r) < EPS_TINY && dropped < k + 1) dropped <- dropped + 1 else kept <- c(kept, r)
  }
  m <- length(kept)
  w <- sort(kept)
  h <- if (m %% 2 == 1) (m + 1) %/% 2 else m %/% 2
  f <- max(1, m %/% 6)
  none <- list(available = FALSE)
  if (h - f < 1) return(none)
  v <- n * (w[h + f] - w[h - f])
  if (abs(v) <= EPS_TINY) return(none)
  tau <- v / (4 * f)
  if (qr(X)$rank < ncol(X)) return(none)
  inverse <- solve(crossprod(X))
  se <- sqrt(diag(inverse)) * tau
  t_values <- fit$coefficients / se
  list(available = TRUE, residual_scale = tau, std_errors = se, t_values = t_values,
       probabilities = 2 * pt(-abs(t_values), n - k - 1))
}

# One model of a data set: the expected figures, observation by observation
# for the fitted values and residuals (NA for an incomplete observation).
write_expected <- function(case, data_file, frame, dependent, explaining, note,
                           fit_columns = explaining) {
  used <- c(explaining, dependent)
  complete <- complete.cases(frame[, used, drop = FALSE])
  X <- cbind(1, as.matrix(frame[complete, explaining, drop = FALSE]))
  y <- frame[complete, dependent]
  # With collinear columns the fit is made on columns that span the same
  # space: the minimum and the fitted values are the same.
  Xfit <- cbind(1, as.matrix(frame[complete, fit_columns, drop = FALSE]))
  fit <- lad_fit(Xfit, y)
  stopifnot(abs(fit$objective - fit$rq_objective) <= 1e-9 * max(1, fit$objective))
  se <- if (identical(fit_columns, explaining)) program_errors(X, fit) else list(available = FALSE)
  fitted <- rep(NA, nrow(frame))
  residuals <- rep(NA, nrow(frame))
  fitted[complete] <- fit$fitted
  residuals[complete] <- fit$residuals
  dispersion <- sum(abs(y - median(y)))
  lines <- c(
    paste("#", note),
    paste("data", data_file),
    paste("model", dependent, paste(explaining, collapse = " ")),
    paste("observations", nrow(frame)),
    paste("complete", sum(complete)),
    paste("objective", number_text(fit$objective)),
    paste("unique", as.integer(fit$unique)),
    paste("coefficients_comparable", as.integer(identical(fit_columns, explaining))),
    paste("intercept", number_text(fit$coefficients[1])),
    paste("coefficients", paste(number_text(fit$coefficients[-1]), collapse = " ")),
    paste("fitted", paste(number_text(fitted), collapse = " ")),
    paste("residuals", paste(number_text(residuals), collapse = " ")),
    paste("medians", paste(number_text(apply(frame[complete, used, drop = FALSE], 2, median)),
                           collapse = " ")),
    paste("determination_available", as.integer(dispersion >= 5e-6)),
    paste("determination", number_text(1 - fit$objective / dispersion)),
    paste("std_errors_available", as.integer(se$available)))
  if (se$available) {
    lines <- c(lines,
      paste("residual_scale", number_text(se$residual_scale)),
      paste("intercept_std_error", number_text(se$std_errors[1])),
      paste("std_errors", paste(number_text(se$std_errors[-1]), collapse = " ")),
      paste("intercept_t", number_text(se$t_values[1])),
      paste("t_values", paste(number_text(se$t_values[-1]), collapse = " ")),
      paste("intercept_prob", number_text(se$probabilities[1])),
      paste("probabilities", paste(number_text(se$probabilities[-1]), collapse = " ")))
  }
  writeLines(lines, file.path(out_dir, paste0(case, ".expected")))
  cat(sprintf("%-12s n=%2d k=%2d objective=%.10g unique=%d std_errors=%d\n", case,
              sum(complete), length(explaining), fit$objective, fit$unique, se$available))
}

# ---- the data sets ---------------------------------------------------------------------

# The stack loss data.
stack <- data.frame(AIRFLOW = stackloss$Air.Flow, WATERTEMP = stackloss$Water.Temp,
                    ACIDCONC = stackloss$Acid.Conc., STACKLOSS = stackloss$stack.loss)
stack <- write_data_file("stackloss.dat", "Stack loss of an ammonia oxidation plant",
                         stack, c(0, 0, 0, 0))
write_expected("stackloss", "stackloss.dat", stack, "STACKLOSS",
               c("AIRFLOW", "WATERTEMP", "ACIDCONC"), "stack loss on all three")
write_expected("stackloss_air", "stackloss.dat", stack, "STACKLOSS", c("AIRFLOW"),
               "stack loss on air flow alone")

# Swiss fertility, with missing values in the dependent variable, in an
# explaining variable and in a variable the model does not use.
swiss_data <- data.frame(FERTILITY = swiss$Fertility, AGRICULT = swiss$Agriculture,
                         EXAMINAT = swiss$Examination, EDUCATION = swiss$Education,
                         CATHOLIC = swiss$Catholic, INFANTMORT = swiss$Infant.Mortality)
swiss_data$FERTILITY[c(5, 31)] <- NA
swiss_data$AGRICULT[12] <- NA
swiss_data$EDUCATION[c(12, 40)] <- NA
swiss_data$CATHOLIC[c(20, 21)] <- NA
swiss_data <- write_data_file("missing.dat", "Swiss fertility 1888, # missing", swiss_data,
                              c(1, 1, 0, 0, 2, 1))
write_expected("missing", "missing.dat", swiss_data, "FERTILITY",
               c("AGRICULT", "EDUCATION", "INFANTMORT"),
               "three incomplete observations; CATHOLIC missing elsewhere is not used")

set.seed(20240611)

# Collinear explaining variables: X3 = X1 + X2 exactly.
n <- 24
collinear <- data.frame(X1 = sample(1:40, n, replace = TRUE), X2 = sample(1:25, n, replace = TRUE))
collinear$X3 <- collinear$X1 + collinear$X2
collinear$Y <- round(4 + 1.5 * collinear$X1 - 0.75 * collinear$X2 + rnorm(n, sd = 3), 1)
collinear <- write_data_file("collinear.dat", "X3 = X1 + X2", collinear, c(0, 0, 0, 1))
write_expected("collinear", "collinear.dat", collinear, "Y", c("X1", "X2", "X3"),
               "collinear: fitted on X1 X2, which span the same space",
               fit_columns = c("X1", "X2"))

# A perfect fit: Y = 1.5 + 2 X1 - 0.25 X2 for every observation.
n <- 12
perfect <- data.frame(X1 = round(runif(n, 0, 10), 2), X2 = sample(0:20, n, replace = TRUE) * 4)
perfect$Y <- 1.5 + 2 * perfect$X1 - 0.25 * perfect$X2
perfect <- write_data_file("perfect.dat", "Y = 1.5 + 2 X1 - 0.25 X2", perfect, c(2, 0, 2))
write_expected("perfect", "perfect.dat", perfect, "Y", c("X1", "X2"), "every residual is zero")

# Full size: 80 observations, 19 explaining variables, heavy-tailed errors.
n <- 80
k <- 19
full <- as.data.frame(matrix(round(runif(n * k, -10, 10), 2), n, k))
names(full) <- paste0("X", 1:k)
beta <- round(runif(k, -2, 2), 1)
full$Y <- round(5 + as.matrix(full) %*% beta + 2 * rt(n, df = 3), 3)[, 1]
full <- write_data_file("full.dat", "80 observations, 19 explaining variables", full,
                        c(rep(2, k), 3))
write_expected("full", "full.dat", full, "Y", paste0("X", 1:k), "full size")
