# make        builds build/kovramel (Release)
# make run    builds it and starts it on the bundled sample data
# make test   installs what is missing, builds, runs every test (also under ASan + UBSan)
# make bench  builds and runs the benchmark
# make fuzz   runs the fuzz targets for a bounded time

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all run test setup unit-test asan-test bench fuzz clean

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target kovramel

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

run: all
	cd examples && ../$(BUILD)/kovramel /iSTACKLOS.DAT

setup:
	bash scripts/setup.sh

test: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKOVRAMEL_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

bench: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKOVRAMEL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target kovramel_bench
	./$(BUILD)/kovramel_bench

fuzz: setup
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRAMEL_FUZZ=ON -DKOVRAMEL_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash scripts/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
