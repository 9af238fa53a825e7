/*
 * Fetches a URL with a GET into the job's stream; the destructor stops the transfer first, while
 * the cancel token and stream still exist.
 */
#include "Shopify.Tasks.Http.h"

TTaskHttpDownload::TTaskHttpDownload() = default;

TTaskHttpDownload::~TTaskHttpDownload()
{
    StopBeforeDestroy();
}

bool TTaskHttpDownload::DoExecute()
{
    qel::HttpRequest LRequest;
    LRequest.Url = FUrl;
    LRequest.OutputDevice = Stream();
    LRequest.Cancel = FCancel;
    const qel::HttpResponse LResponse = qel::HttpClient::Execute(LRequest);
    FStatusCode.store(LResponse.StatusCode);
    return LResponse.IsSuccess();
}

void TTaskHttpDownload::DoAbort()
{
    FCancel->Cancel();
}
