"""The disk manager: capabilities and the disk list from the state's disk model, usage of all or
chosen disks, unknown disk ids refused with 1801, malformed requests refused."""
import os
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

DISK = "/nvrcgi/disk/"


class DiskTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def setUp(self):
        super().setUp()
        code, _, (_, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.block = (cred, authid)

    def env(self, request=""):
        return envelope("admin", *self.block, request)

    def get(self, name, request="", seed=None):
        status, text = self.c.post(DISK + name, self.env(request))
        self.assertEqual(status, 200)
        seeds = os.environ.get("RECSIM_SEED_DIR")
        if seeds:
            with open(os.path.join(seeds, "disk_" + (seed or name)), "w") as f:
                f.write(text)
        return ET.fromstring(text)

    def status(self, name, request=""):
        code, _ = self.c.statuscode(DISK + name, self.env(request))
        return code

    def test_capability_from_the_state(self):
        root = self.get("Capability")
        self.assertEqual(root.tag, "CapabilityResp")
        self.assertEqual(root.findtext("NetDiskTypeOpt"), "IPSAN,NAS")
        self.assertEqual(root.findtext("RaidSup"), "true")
        self.assertEqual(root.findtext("SmartStorage"), "false")
        self.rec.control("state", {"disk": {"cap": {"raid_opt": "RAID6"}}})
        self.assertEqual(self.get("Capability").findtext("RaidTypeOpt"), "RAID6")

    def test_disk_list_carries_the_model(self):
        disks = self.get("GetDisks").find("DiskList")
        self.assertEqual(disks.get("num"), "5")
        items = list(disks)
        self.assertEqual([d.findtext("Type") for d in items], ["internal", "internal", "USB", "NAS", "eSATA"])
        parts = items[0].find("PartitionList")
        self.assertEqual((parts.get("num"), parts.get("max")), ("2", "4"))
        self.assertEqual(items[0].find("Attr").get("modify"), "true")
        self.assertEqual(items[3].findtext("NetDiskName"), "archive-nas")
        self.assertEqual(items[3].findtext("NetDiskAddr"), "192.168.10.40")
        self.assertIsNone(items[0].find("NetDiskName"))
        self.assertEqual(items[4].findtext("Status"), "offline")
        self.assertIsNone(items[4].find("PartitionList"))

    def test_usage_of_all_and_of_chosen_disks(self):
        every = self.get("GetDiskIdCap", "<GetDiskIdCapReq><DiskIDs>all</DiskIDs></GetDiskIdCapReq>",
                         seed="GetDiskIdCap_all").find("DiskList")
        self.assertEqual(every.get("num"), "5")
        chosen = self.get("GetDiskIdCap", "<GetDiskIdCapReq><DiskIDs>1,3</DiskIDs></GetDiskIdCapReq>").find("DiskList")
        self.assertEqual([d.get("id") for d in chosen], ["1", "3"])
        uses = [p.findtext("UsingType") for p in chosen[0].find("DiskPartList")]
        self.assertEqual(uses, ["rec", "img"])
        none = self.get("GetDiskIdCap", "<GetDiskIdCapReq><DiskIDs></DiskIDs></GetDiskIdCapReq>").find("DiskList")
        self.assertEqual((none.get("num"), len(none)), ("0", 0))

    def test_refusals(self):
        self.assertEqual(self.status("GetDiskIdCap", "<GetDiskIdCapReq><DiskIDs>1,9</DiskIDs></GetDiskIdCapReq>"), 1801)
        for bad in ("1,,2", " 1", "1,", "x", "all,1"):
            self.assertEqual(self.status("GetDiskIdCap", "<GetDiskIdCapReq><DiskIDs>%s</DiskIDs></GetDiskIdCapReq>"
                                         % bad), 201, bad)
        self.assertEqual(self.status("GetDiskIdCap", "<GetDiskIdCapReq/>"), 201)
        self.assertEqual(self.status("GetDisks", "<GetDisksReq/>"), 201)
