"""The Python package's speed next to the host's: group_many on one thread against `quorvane group
--threads 1`, and a Dask LocalCluster of one worker process per core against `quorvane group` on all
cores. Prints records/s and the ratio of times (goal <= 1.5x).

  python_bench.py DATA REQUESTS LIBRARY HOST_RATE_ONE_THREAD HOST_RATE_ALL_CORES"""

import os
import shutil
import sys
import tempfile
import time

from distributed import Client, LocalCluster

import quorvane
from quorvane import distributed


def main():
    data, requests, library = sys.argv[1:4]
    host_one, host_all = float(sys.argv[4]), float(sys.argv[5])
    with open(requests, "rb") as file:
        records = sum(1 for _ in file)
    with quorvane.Grouper(data, library) as grouper:
        start = time.perf_counter()
        with open(requests, "rb") as file, open(os.devnull, "wb") as out:
            for response in grouper.group_many(line.rstrip(b"\n") for line in file):
                out.write(response + b"\n")
        one = records / (time.perf_counter() - start)
    cores = os.cpu_count()
    with LocalCluster(n_workers=cores, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, \
            Client(cluster) as client:
        out_dir = tempfile.mkdtemp(prefix="quorvane-bench-")
        try:
            # Parts of 8 MB give every worker several on a million requests.
            start = time.perf_counter()
            distributed.group_files(client, [requests], out_dir, data, library, part_bytes=8 << 20)
            dask = records / (time.perf_counter() - start)
        finally:
            shutil.rmtree(out_dir)
    print(f"\n{'python':24} {'records/s':>12} {'host/s':>12} {'time ratio':>10}   (goal <= 1.5x)")
    print(f"{'group_many, 1 thread':24} {one:12.0f} {host_one:12.0f} {host_one / one:9.2f}x")
    print(f"{f'Dask, {cores} workers':24} {dask:12.0f} {host_all:12.0f} {host_all / dask:9.2f}x")


if __name__ == "__main__":
    main()
