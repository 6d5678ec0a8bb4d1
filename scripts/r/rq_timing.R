# The time of quantreg's rq.fit(X, y, tau = 0.5, method = "br") on the
# benchmark's data sets, for the ratios that scripts/bench_ratio.sh prints.
# X holds a column of ones for the intercept, as the program's model does.
# Prints one line per data set: its name and the microseconds of a fit in the
# fastest of several batches (the least disturbed by other load). Run from the repository root:
#     Rscript scripts/r/rq_timing.R

suppressPackageStartupMessages(library(quantreg))

read_data <- function(file) {
  lines <- readLines(file.path("tests", "data", "engine", file))
  lines <- lines[!grepl("^!", lines) & lines != "END"]
  read.table(text = lines, header = TRUE)
}

# The time per call in the fastest of 15 batches of about 0.1 s each.
time_fit <- function(X, y) {
  fit <- function() rq.fit(X, y, tau = 0.5, method = "br")
  fit()
  calls <- 1
  repeat {
    elapsed <- system.time(for (i in seq_len(calls)) fit())[["elapsed"]]
    if (elapsed > 0.1) break
    calls <- calls * 2
  }
  batches <- sapply(1:15, function(b) system.time(for (i in seq_len(calls)) fit())[["user.self"]])
  min(batches) / calls * 1e6
}

full <- read_data("full.dat")
stack <- read_data("stackloss.dat")
cases <- list(
  full_size = list(X = cbind(1, as.matrix(full[, paste0("X", 1:19)])), y = full$Y),
  stack_loss = list(X = cbind(1, as.matrix(stack[, c("AIRFLOW", "WATERTEMP", "ACIDCONC")])),
                    y = stack$STACKLOSS))
for (name in names(cases)) {
  cat(name, sprintf("%.2f", time_fit(cases[[name]]$X, cases[[name]]$y)), "\n")
}
