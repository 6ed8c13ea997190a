"""The Python package's speed next to the host's: group_many on one thread (and on several, to show
what threads give) against `quorvane group --threads 1`, and a Dask LocalCluster of one worker process
per core against `quorvane group` on all cores: its start-up (the cluster, then every worker preparing
the data) apart from a run on workers already prepared. Prints records/s and the ratio of times
(goal <= 1.5x).

  python_bench.py DATA REQUESTS LIBRARY HOST_RATE_ONE_THREAD HOST_RATE_ALL_CORES"""

import os
import shutil
import sys
import tempfile
import time

from distributed import Client, LocalCluster

import quorvane
from quorvane import distributed


def rate_of(records, run):
    start = time.perf_counter()
    run()
    return records / (time.perf_counter() - start)


def main():
    data, requests, library = sys.argv[1:4]
    host_one, host_all = float(sys.argv[4]), float(sys.argv[5])
    with open(requests, "rb") as file:
        lines = file.read().splitlines()
    records = len(lines)
    rows = []
    with quorvane.Grouper(data, library) as grouper:
        for threads in (1, 4):
            rate = rate_of(records, lambda: sum(1 for _ in grouper.group_many(lines, threads=threads)))
            rows.append((f"group_many, {threads} thread{'s' if threads > 1 else ''}", rate, host_one))
    del lines
    cores = os.cpu_count()
    start = time.perf_counter()
    with LocalCluster(n_workers=cores, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, \
            Client(cluster) as client:
        started = time.perf_counter() - start
        runs = []
        for _ in range(2):
            out_dir = tempfile.mkdtemp(prefix="quorvane-bench-")
            try:
                runs.append(rate_of(records, lambda: distributed.group_files(client, [requests], out_dir, data,
                                                                              library)))
            finally:
                shutil.rmtree(out_dir)
    rows.append((f"Dask, {cores} workers, first run", runs[0], host_all))
    rows.append((f"Dask, {cores} workers, next run", runs[1], host_all))
    print(f"\n{'python':32} {'records/s':>12} {'host/s':>12} {'time ratio':>10}   (goal <= 1.5x)")
    for name, rate, host in rows:
        print(f"{name:32} {rate:12.0f} {host:12.0f} {host / rate:9.2f}x")
    print(f"the LocalCluster started in {started:.1f} s; the first run prepares the data in every worker")


if __name__ == "__main__":
    main()
