# The CSV files of the importer's examples, as R's write.csv and pandas' to_csv
# write them, and a spreadsheet's file with semicolons and decimal commas.
# Run from the source folder: Rscript scripts/r/import_fixtures.R
dir <- "tests/fixtures/import"
write.csv(stackloss, file.path(dir, "s.csv"))
# pandas' to_csv of read_csv("s.csv"): the index unnamed and unquoted, then R's
# row names as a column of its own, nothing quoted.
d <- cbind(data.frame(i = 0:20, u = 1:21), stackloss)
names(d)[1:2] <- c("", "Unnamed: 0")
write.table(d, file.path(dir, "d.csv"), sep = ",", quote = FALSE, row.names = FALSE)
set.seed(7)
n <- 95
sheet <- data.frame(Day = paste0("2026-03-", 1:n), Temp = round(rnorm(n, 20, 3), 2),
                    Flow = round(runif(n, 50, 80), 1), Load = round(rexp(n) * 1e-4, 7))
write.csv2(sheet, file.path(dir, "sheet.csv"), row.names = FALSE)
