# make            builds build/kovramel (Release), the program alone
# make run        builds it and starts it on the bundled sample data
# make test       installs what is missing, builds, runs every test (also under ASan + UBSan)
# make install    installs the program, its manual page and documentation (PREFIX, DESTDIR)
# make uninstall  removes them again
# make bench      builds and runs the benchmark
# make fuzz       runs every fuzz target for FUZZ_SECONDS (default 60) each; fails on any finding
# make coverage   builds with line coverage, runs the tests, prints the coverage per folder
# make deb        builds a Debian package (build-deb/kovramel_*.deb) and checks it with lintian

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
TEST_BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
COVERAGE_BUILD ?= build-coverage
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
DESTDIR ?=
export DESTDIR

.PHONY: all run test setup-run setup-test bench fuzz coverage install uninstall clean deb

# The program's own build never configures the tests, so it needs none of their packages.
all: setup-run
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKOVRAMEL_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target kovramel kovramel-import

run: all
	cd examples && ../$(BUILD)/kovramel /iSTACKLOS.DAT

setup-run:
	@bash scripts/setup.sh run

setup-test:
	@bash scripts/setup.sh test

test: setup-test
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Release -DKOVRAMEL_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKOVRAMEL_SANITIZE=ON -DKOVRAMEL_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKOVRAMEL_TESTS=OFF > /dev/null
	@test -f $(BUILD)/kovramel -a -f $(BUILD)/kovramel-import || cmake --build $(BUILD) -j $(JOBS) --target kovramel kovramel-import > /dev/null
	bash scripts/uninstall.sh $(BUILD) $(PREFIX)

bench:
	@bash scripts/setup.sh bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKOVRAMEL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target kovramel_bench
	./$(BUILD)/kovramel_bench

fuzz:
	@bash scripts/setup.sh fuzz
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRAMEL_FUZZ=ON -DKOVRAMEL_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash scripts/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# gcc's --coverage; the program's exit path writes the counters (it ends through _Exit).
coverage:
	@bash scripts/setup.sh coverage
	cmake -S . -B $(COVERAGE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKOVRAMEL_COVERAGE=ON -DKOVRAMEL_TESTS=ON
	cmake --build $(COVERAGE_BUILD) -j $(JOBS)
	find $(COVERAGE_BUILD) -name '*.gcda' -delete
	cd $(COVERAGE_BUILD) && ctest --output-on-failure -j $(JOBS)
	bash scripts/coverage_summary.sh $(COVERAGE_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(COVERAGE_BUILD)

# A Debian package from debian/ (the packages it needs are installed first, outside
# the package build). dpkg-buildpackage writes into the parent folder; the package
# and its records are moved from there into $(DEB_OUT).
DEB_OUT ?= build-deb
deb:
	@bash scripts/setup.sh deb
	dpkg-buildpackage -us -uc -b
	mkdir -p $(DEB_OUT)
	v=$$(dpkg-parsechangelog -S Version) && \
	  mv ../kovramel_$${v}_*.deb ../kovramel-dbgsym_$${v}_*.deb ../kovramel_$${v}_*.changes \
	     ../kovramel_$${v}_*.buildinfo $(DEB_OUT)/ && \
	  lintian --fail-on error,warning $(DEB_OUT)/kovramel_$${v}_*.changes
