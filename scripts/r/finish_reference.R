# Reference figures for the final-basis check and the finish of the LP solver.
#
# Writes, under tests/data/finish/, data files in the program's format and,
# for every model, the figures of the exact LAD fit: the minimum sum of
# absolute residuals (quantreg's rq(method = "br")), the coefficients of the
# optimal vertex, whether that optimum is unique, and the standard errors,
# t-values and probabilities by the program's own formulas (residual scale
# from the order statistics of the non-zero residuals with n, (X'X)^-1, pt).
# The tests read these files; they never run R.
#
# Run from the repository root:  Rscript scripts/r/finish_reference.R

suppressPackageStartupMessages(library(quantreg))

out_dir <- file.path("tests", "data", "finish")
dir.create(out_dir, recursive = TRUE, showWarnings = FALSE)

MAX_LINE <- 120      # the program accepts 126 characters a physical line
EPS_TINY <- 5e-9     # residuals below this count as zero for the standard errors

# ---- data files --------------------------------------------------------------

decimals_needed <- function(x) {
  x <- x[!is.na(x)]
  for (d in 0:10) {
    if (all(abs(round(x, d) - x) <= 1e-9 * pmax(1, abs(x)))) return(d)
  }
  10
}

fixed_text <- function(x, d) {
  ifelse(is.na(x), "#", formatC(round(x, d), format = "f", digits = d))
}

# Names of at most 10 letters and digits.
clean_names <- function(n) substr(gsub("[^A-Za-z0-9]", "", n), 1, 10)

write_data_file <- function(frame, file, comment) {
  names(frame) <- clean_names(names(frame))
  stopifnot(!anyDuplicated(toupper(names(frame))), ncol(frame) <= 20, nrow(frame) <= 80)
  columns <- lapply(frame, function(col) fixed_text(col, decimals_needed(col)))
  lines <- c(paste0("!! ", comment), paste(names(frame), collapse = " "))
  for (i in seq_len(nrow(frame))) {
    items <- vapply(columns, function(col) col[i], "")
    row <- character(0)
    current <- ""
    for (item in items) {
      candidate <- if (current == "") item else paste(current, item)
      if (nchar(candidate) > MAX_LINE - 2) {
        row <- c(row, paste(current, "&"))
        current <- item
      } else {
        current <- candidate
      }
    }
    lines <- c(lines, row, current)
  }
  lines <- c(lines, "END")
  writeLines(lines, file.path(out_dir, file))
  # The values as the program reads them back (fixed notation, decimals kept).
  back <- as.data.frame(lapply(seq_along(columns), function(j) {
    suppressWarnings(as.numeric(columns[[j]]))
  }))
  names(back) <- names(frame)
  back
}

# ---- the exact fit -------------------------------------------------------------

# The LAD fit at the optimal vertex found by rq: the k + 1 observations it
# passes through, the coefficients solved from them, and a proof of optimality
# and uniqueness from the dual.
exact_fit <- function(X, y) {
  fit <- suppressWarnings(rq.fit(X, y, tau = 0.5, method = "br"))
  p <- ncol(X)
  r0 <- y - X %*% fit$coefficients
  h <- order(abs(r0))[1:p]
  b <- qr.solve(X[h, , drop = FALSE], y[h], tol = 1e-14)
  r <- as.vector(y - X %*% b)
  r[h] <- 0
  others <- setdiff(seq_along(y), h)
  # Dual values of the observations the fit passes through: X_h' u = -X_o' sign(r_o).
  u <- solve(t(X[h, , drop = FALSE]), -t(X[others, , drop = FALSE]) %*% sign(r[others]))
  scale <- max(abs(y))
  list(coefficients = b, residuals = r, basis = h,
       objective = sum(abs(r)), rq_objective = sum(abs(y - X %*% fit$coefficients)),
       dual_max = max(abs(u)),
       smallest_other = if (length(others)) min(abs(r[others])) / scale else Inf,
       optimal = max(abs(u)) <= 1 + 1e-9,
       unique = max(abs(u)) < 1 - 1e-7 && (length(others) == 0 || min(abs(r[others])) > 1e-7 * scale))
}

# Standard errors, t-values and probabilities as the program computes them.
program_errors <- function(X, y, fit) {
  n <- nrow(X)
  k <- ncol(X) - 1
  kept <- numeric(0)
  zeros <- 0
  for (ri in fit$residuals) {
    if (abs(ri) < EPS_TINY && zeros < k + 1) zeros <- zeros + 1 else kept <- c(kept, ri)
  }
  m <- length(kept)
  w <- sort(kept)
  h <- if (m %% 2 == 1) (m + 1) %/% 2 else m %/% 2
  f <- max(1, m %/% 6)
  if (h - f < 1) return(list(available = FALSE))
  v <- n * (w[h + f] - w[h - f])
  if (abs(v) <= 5e-9) return(list(available = FALSE))
  tau <- v / (4 * f)
  R <- qr.R(qr(X))
  inverse <- chol2inv(R)
  se <- sqrt(diag(inverse)) * tau
  tv <- as.vector(fit$coefficients) / se
  df <- n - k - 1
  list(available = TRUE, residual_scale = tau, std_errors = se, t_values = tv,
       probabilities = 2 * pt(-abs(tv), df))
}

number_text <- function(x) formatC(x, format = "e", digits = 16)

write_expected <- function(case, data_file, frame, dependent, explaining, note) {
  used <- c(explaining, dependent)
  complete <- complete.cases(frame[, used, drop = FALSE])
  X <- cbind(1, as.matrix(frame[complete, explaining, drop = FALSE]))
  y <- frame[complete, dependent]
  fit <- exact_fit(X, y)
  stopifnot(fit$optimal, abs(fit$objective - fit$rq_objective) <= 1e-10 * fit$objective + 1e-12)
  se <- program_errors(X, y, fit)
  lines <- c(
    paste("#", note),
    paste("data", data_file),
    paste("model", dependent, paste(explaining, collapse = " ")),
    paste("observations", sum(complete)),
    paste("objective", number_text(fit$objective)),
    paste("unique", as.integer(fit$unique)),
    paste("dual_max", number_text(fit$dual_max)),
    paste("coefficients", paste(number_text(fit$coefficients), collapse = " ")),
    paste("passes_through", paste(sort(which(complete)[fit$basis]), collapse = " ")),
    paste("std_errors_available", as.integer(se$available)))
  if (se$available) {
    lines <- c(lines,
      paste("residual_scale", number_text(se$residual_scale)),
      paste("std_errors", paste(number_text(se$std_errors), collapse = " ")),
      paste("t_values", paste(number_text(se$t_values), collapse = " ")),
      paste("probabilities", paste(number_text(se$probabilities), collapse = " ")))
  }
  writeLines(lines, file.path(out_dir, paste0(case, ".expected")))
  cat(sprintf("%-22s n=%2d k=%2d objective=%.10g unique=%d dual_max=%.6f\n", case,
              sum(complete), length(explaining), fit$objective, fit$unique, fit$dual_max))
}

# ---- the data sets -----------------------------------------------------------------

state <- write_data_file(as.data.frame(state.x77), "state.dat",
                         "US states 1977: population, income, illiteracy, area")
savings <- write_data_file(LifeCycleSavings, "savings.dat",
                           "Life-cycle savings of 50 countries 1960-1970")
longley_data <- write_data_file(longley, "longley.dat",
                                "US macroeconomic series 1947-1962")
air <- write_data_file(airquality[1:80, ], "air.dat",
                       "New York air quality May-July 1973, # missing")

# A full-size task: 80 observations, 19 explaining variables of mixed
# magnitudes (some in thousands), heavy-tailed errors, three decimals.
set.seed(20240611)
full <- data.frame(matrix(0, 80, 0))
scales <- c(1, 10, 1000, 0.1, 100, 5000, 1, 50, 2000, 3, 1, 250, 10, 1000, 0.5, 20, 800, 1, 60)
for (j in 1:19) full[[paste0("X", j)]] <- round(scales[j] * (1 + runif(80)) + rnorm(80, sd = scales[j] / 4), 3)
beta <- round(rnorm(19) / scales, 6)
full$Y <- round(as.vector(as.matrix(full[, 1:19]) %*% beta) + 10 + rt(80, df = 2), 3)
full <- write_data_file(full, "full.dat", "Synthetic full-size task, 80 x 19")

# The same size with every variable of unit scale and two decimals: a task
# the main loop solves on its own.
set.seed(19951010)
unit <- data.frame(matrix(round(rnorm(80 * 19, sd = 3), 2), 80, 19))
names(unit) <- paste0("X", 1:19)
unit$Y <- round(as.vector(as.matrix(unit) %*% round(rnorm(19), 2)) + 5 + rt(80, df = 3), 2)
unit <- write_data_file(unit, "unit.dat", "Synthetic full-size task of unit scale, 80 x 19")

stack <- write_data_file(stackloss, "stack.dat", "Stack loss of an ammonia oxidation plant")

cases <- list(
  list("state_area", "state.dat", state, "Area",
       c("Population", "Income", "Illiteracy", "LifeExp", "Murder", "HSGrad", "Frost")),
  list("state_income", "state.dat", state, "Income",
       c("Population", "Illiteracy", "LifeExp", "HSGrad", "Frost", "Area")),
  list("state_population", "state.dat", state, "Population",
       c("Income", "Area", "Frost")),
  list("savings_sr", "savings.dat", savings, "sr", c("pop15", "pop75", "dpi", "ddpi")),
  list("savings_dpi", "savings.dat", savings, "dpi", c("sr", "pop15", "pop75", "ddpi")),
  list("longley_employed", "longley.dat", longley_data, "Employed",
       c("GNPdeflato", "GNP", "Unemployed", "ArmedForce", "Population", "Year")),
  list("longley_gnp", "longley.dat", longley_data, "GNP",
       c("GNPdeflato", "Unemployed", "ArmedForce", "Population", "Year", "Employed")),
  list("air_ozone", "air.dat", air, "Ozone", c("SolarR", "Wind", "Temp", "Month", "Day")),
  list("full_size", "full.dat", full, "Y", paste0("X", 1:19)),
  list("unit_size", "unit.dat", unit, "Y", paste0("X", 1:19)),
  list("unit_five", "unit.dat", unit, "Y", paste0("X", 1:5)),
  list("stack_loss", "stack.dat", stack, "stackloss", c("AirFlow", "WaterTemp", "AcidConc")))

for (case in cases) {
  write_expected(case[[1]], case[[2]], case[[3]], case[[4]], case[[5]],
                 paste("exact LAD fit of", case[[4]], "on", paste(case[[5]], collapse = " ")))
}
