// A client suite against one demo recorder, on a computer in Europe/Berlin as
// the recorder's summer rule is (the test's TZ): the Qt application, the SDK
// and the data manager's thread around the recorder of CRecSimSuite.
#ifndef SCENARA_CLIENTRECSIMSUITE_H
#define SCENARA_CLIENTRECSIMSUITE_H

#include <stdlib.h>

#include <gtest/gtest.h>

#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "recsim_suite.h"

template <class TBase = ::testing::Test>
class CClientRecSimSuite : public CRecSimSuite<TBase> {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        ASSERT_STREQ("Europe/Berlin", getenv("TZ"));
        CRecSimSuite<TBase>::StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
    }

    static void TearDownTestSuite()
    {
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        CRecSimSuite<TBase>::StopRecorder();
    }
};

#endif
